; The Windows installer, tembrolis-<version>-setup.exe: puts the 32-bit program
; with its three pictures, README.txt and LICENSE.txt into Program Files,
; a Start-menu entry for everyone, an entry in Apps & features (Add or remove
; programs) with the version, and an uninstaller that takes exactly those away
; again. /S installs and uninstalls without a word; /D=FOLDER (last on the
; command line) installs elsewhere.
;
; scripts/package.sh makes it with Debian's makensis:
;   makensis -DVERSION=1.0 -DFILES=<folder of the zip's files> -DICON=<the .ico>
;            -DOUTFILE=<setup.exe> -DPARTICLE=<file> -DBANNER=<file> -DLOGO=<file>
;            packaging/windows/tembrolis.nsi
; PARTICLE, BANNER and LOGO are the names of the show's pictures, from its
; list of them (src/common/show_pictures.txt).

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION | FILES | ICON | OUTFILE | PARTICLE | BANNER | LOGO
    !error "makensis needs -DVERSION, -DFILES, -DICON, -DOUTFILE, -DPARTICLE, -DBANNER and -DLOGO"
!endif

!define PRODUCT "Tembrolis"
!define PUBLISHER "The tembrolis developers"
!define DESCRIPTION "OpenGL show: a particle fountain or a spinning cube"
!define COPYRIGHT "Copyright (c) 2026 the tembrolis developers"
; The uninstall entry; on 64-bit Windows this 32-bit installer writes it
; under WOW6432Node, where Apps & features reads it too.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The 32-bit program's Program Files (Program Files (x86) on 64-bit Windows).
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

; The setup program's own version information, for Explorer's Details tab.
VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "Comments" "License MIT: the Expat licence <https://spdx.org/licenses/MIT.html>."

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tembrolis.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; What the installer puts into the program's folder: the uninstaller removes
; these by name, so that files of one's own in the folder stay.
!macro ProgramFiles action
    ${action} "tembrolis.exe"
    ${action} "${PARTICLE}"
    ${action} "${BANNER}"
    ${action} "${LOGO}"
    ${action} "README.txt"
    ${action} "LICENSE.txt"
!macroend
!define Install "!insertmacro InstallOne"
!macro InstallOne name
    File "${FILES}\${name}"
!macroend
!define Remove "!insertmacro RemoveOne"
!macro RemoveOne name
    Delete "$INSTDIR\${name}"
!macroend

Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section "Tembrolis"
    SetOutPath "$INSTDIR"
    !insertmacro ProgramFiles "${Install}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; The show reads its pictures from the folder it starts in: the shortcut
    ; starts it in the program's folder (the output path above).
    CreateShortcut "${SHORTCUT}" "$INSTDIR\tembrolis.exe" "" "$INSTDIR\tembrolis.exe" 0 \
        SW_SHOWNORMAL "" "${DESCRIPTION}"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Comments" "${DESCRIPTION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tembrolis.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as Apps & features shows it.
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    !insertmacro ProgramFiles "${Remove}"
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only when empty: files of one's own stay, and so does their folder.
    RMDir "$INSTDIR"
    Delete "${SHORTCUT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

// The arguments Windows starts a screen saver with.
#include "saver_arguments.h"

#include "command_line.h"

#include <cstring>

namespace {

char Lower(char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

// The word's letter after its '/' or '-', in lower case, or 0 when the word
// is no such switch; *rest is what follows the letter.
char SwitchLetter(const char* word, const char** rest) {
    // The second test stops a lone "/" or "-", for which word + 2 would lie beyond the terminator.
    if ((word[0] != '/' && word[0] != '-') || word[1] == '\0') {
        return 0;
    }
    *rest = word + 2;
    return Lower(word[1]);
}

} // namespace

bool IsSaverName(const char* path) {
    const char kSuffix[] = ".scr";
    const std::size_t suffixLength = sizeof kSuffix - 1;
    const std::size_t length = path != nullptr ? std::strlen(path) : 0;
    // Keeps the unsigned subtraction below from wrapping; a null path, counted as length 0, also
    // ends here.
    if (length < suffixLength) {
        return false;
    }
    for (std::size_t i = 0; i < suffixLength; ++i) {
        // For "A.SCR" the length is 5, so the comparison starts at path[1], the dot.
        if (Lower(path[length - suffixLength + i]) != kSuffix[i]) {
            return false;
        }
    }
    return true;
}

SaverArguments ParseSaverArguments(int count, const char* const* arguments) {
    // Whatever no branch below recognises keeps this answer.
    SaverArguments answer = {SaverRequest::kSettings, 0};
    if (count < 2) {
        return answer;
    }
    const char* rest = nullptr;
    const char letter = SwitchLetter(arguments[1], &rest);
    // The letter must be tested first: when it is 0, rest is still null.
    if (letter == 's' && *rest == '\0') {
        answer.request = SaverRequest::kRun;
    } else if (letter == 'p' && (*rest == '\0' || *rest == ':')) {
        // "/p:123" yields "123" from the same word, "/p 123" from the next.
        const char* window = *rest == ':' ? rest + 1 : (count > 2 ? arguments[2] : "");
        answer.window = WindowIdIn(window);
        answer.request = answer.window != 0 ? SaverRequest::kPreview : SaverRequest::kMistake;
    } else if (letter == 'c' && *rest == ':') {
        // Only the owner changes; the request stays kSettings.
        answer.window = WindowIdIn(rest + 1);
    }
    return answer;
}

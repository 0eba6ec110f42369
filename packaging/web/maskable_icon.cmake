# cmake -DINPUT=tembrolis.svg -DOUTPUT=maskable.svg -P maskable_icon.cmake
# The icon at 75 % of its size in the middle of a square of its own
# background colour, which a maskable icon needs to the edges.
file(READ ${INPUT} icon)
string(REGEX REPLACE "<\\?xml[^>]*\\?>" "" icon "${icon}")
string(REGEX REPLACE "<!--[^>]*-->" "" icon "${icon}")
file(WRITE ${OUTPUT}
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
     "<rect width=\"64\" height=\"64\" fill=\"#101018\"/>\n"
     "<g transform=\"translate(8 8) scale(0.75)\">\n${icon}</g>\n</svg>\n")

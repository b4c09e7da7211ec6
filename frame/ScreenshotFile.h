#pragma once
// Screenshots never replace a file. Each goes to a new "screenshot_<n>.png" in
// the working directory, n the first number after the last one written whose
// name nothing holds: a screenshot of an earlier run, a symbolic link (whose
// target stays as it is), a directory. The file is made exclusively, so another
// program writing into the same folder at the same moment gets another name.
#include <cstddef>
#include <string>

// "screenshot_<number>.png".
std::string screenshotName(unsigned number);

// Makes the file of the first free number after `last` and writes the bytes into
// it; a name taken in the meantime moves on to the next. `last` becomes the
// number of the file made and `name` its name (or, when none could be made,
// the name that was tried). Returns "" when the bytes were written whole,
// otherwise why not: a file that cannot be made, or a write cut short (a full
// disk, a size limit), after which the file made is removed again.
std::string writeNewScreenshot(unsigned& last, const unsigned char* bytes, std::size_t size, std::string& name);

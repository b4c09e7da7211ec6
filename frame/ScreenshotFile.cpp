#include "frame/ScreenshotFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string screenshotName(unsigned number) { return "screenshot_" + std::to_string(number) + ".png"; }

namespace {

std::string writeAll(int fd, const unsigned char* bytes, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing more could be written";
            return reason + " after " + std::to_string(written) + " of " + std::to_string(size) + " bytes";
        }
        written += std::size_t(n);
    }
    return "";
}

}  // namespace

std::string writeNewScreenshot(unsigned& last, const unsigned char* bytes, std::size_t size, std::string& name)
{
    for (unsigned number = last + 1; number != 0; ++number) {
        name = screenshotName(number);
        // Exclusive: whatever stands at the name (a link included, which is not
        // followed) leaves it taken.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::strerror(errno);
        last = number;
        std::string failure = writeAll(fd, bytes, size);
        if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
        // A screenshot cut short is no picture: the file made for it goes, so
        // that no partial file stays under a screenshot's name.
        if (!failure.empty() && ::unlink(name.c_str()) != 0)
            failure += " (the partial file could not be removed: " + std::string(std::strerror(errno)) + ")";
        return failure;
    }
    return "every screenshot number is taken";
}

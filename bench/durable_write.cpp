// The least a program can do for the job chan2mml does to a file, durably:
// read the listing, write its bytes to a new file beside LISTING.mml, flush
// it, rename it into place, flush the folder. The benchmark times chan2mml's
// start-up beside it.
//   durable_write LISTING
#include <fcntl.h>
#include <unistd.h>

#include <string>

int main(int argument_count, char** arguments)
{
    if (argument_count != 2) {
        return 2;
    }
    const std::string listing = arguments[1];
    const std::string output = listing + ".mml";
    const std::string temporary = output + ".new";
    const std::size_t slash = listing.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : listing.substr(0, slash + 1);
    char bytes[65536];
    const int input = ::open(listing.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t count = input < 0 ? -1 : ::read(input, bytes, sizeof bytes);
    const int written = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int place = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool done = count >= 0 && written >= 0 && place >= 0 &&
        ::write(written, bytes, static_cast<std::size_t>(count)) == count &&
        ::fsync(written) == 0 && ::close(written) == 0 &&
        ::rename(temporary.c_str(), output.c_str()) == 0 && ::fsync(place) == 0;
    return done ? 0 : 1;
}

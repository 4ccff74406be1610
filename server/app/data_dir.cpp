/*
 * Prepares the server's data folder and the signing secret inside it. The constructor normalises
 * the path and creates the folder, so `signing_secret` finds a place to write; it creates the
 * secret on the first start and reads the same bytes back later. Problems are thrown as StartError
 * with a text for the operator.
 */
#include "server/app/data_dir.h"

#include "server/auth/crypto.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::server {

namespace {

constexpr size_t k_secret_bytes = 32;

std::string sys_error(const std::string& what) { return what + ": " + std::strerror(errno); }

void make_dirs(const std::string& path) {
    // Parents as the user's umask says; the data folder itself 0700.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string parent = path.substr(0, at);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            throw StartError(sys_error("cannot create the folder " + parent));
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw StartError(sys_error("cannot create the data folder " + path));
    // EEXIST also comes back when a plain file has that name, so the type is checked here.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw StartError("the data folder " + path + " is not a folder");
}

}  // namespace

// Trailing slashes must go before `make_dirs`: with "/srv/velk/" it would take /srv/velk for a
// parent and create it with 0755 instead of 0700. A lone "/" is kept.
DataDir::DataDir(std::string path) : _path(std::move(path)) {
    while (_path.size() > 1 && _path.back() == '/') _path.pop_back();
    if (_path.empty()) throw StartError("the data folder is not set");
    make_dirs(_path);
}

std::string DataDir::signing_secret() const {
    const std::string file = secret_path();
    // O_EXCL makes creation a single step: of two servers starting together, one creates the file
    // and the other goes on to read it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string secret = random_bytes(k_secret_bytes);
        const bool ok = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
                        ::fsync(fd) == 0;
        ::close(fd);
        // The file is removed after a failed write, so the next start can create it again and does
        // not trip over a short one.
        if (!ok) {
            ::unlink(file.c_str());
            throw StartError(sys_error("cannot write the signing secret " + file));
        }
        return secret;
    }
    if (errno != EEXIST) throw StartError(sys_error("cannot create the signing secret " + file));

    fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw StartError(sys_error("cannot open the signing secret " + file));
    struct stat st {};
    // Checks the open descriptor, not the path, so the checks and the read concern the same file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw StartError("the signing secret " + file + " is not a regular file");
    }
    // Any permission for group or others is refused: 0640 leaves 040 after the mask, 0600 leaves
    // 0.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw StartError("the signing secret " + file + " has mode " + mode +
                         " and may be read by others; make it private (chmod 600) and start again");
    }
    // One byte of extra room exposes a file that is too long: it reads as 33 bytes and fails the
    // test for exactly 32.
    std::string secret(k_secret_bytes + 1, '\0');
    const ssize_t n = ::read(fd, secret.data(), secret.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(k_secret_bytes))
        throw StartError("the signing secret " + file + " is damaged (it must hold 32 bytes)");
    secret.resize(k_secret_bytes);
    return secret;
}

}  // namespace velk::server

#pragma once

#include <stdexcept>
#include <string>

namespace velk::server {

struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The server's data folder: made (0700) on the first start, with a 32-byte
// random signing secret in a file of its own, created exclusively with mode
// 0600. A secret that others can read or that is damaged stops the start.
class DataDir {
public:
    explicit DataDir(std::string path);
    const std::string& path() const { return _path; }
    std::string database_path() const { return _path + "/velk.db"; }
    std::string secret_path() const { return _path + "/signing.key"; }
    // Reads the secret, making it first when there is none.
    std::string signing_secret() const;

private:
    std::string _path;
};

}  // namespace velk::server

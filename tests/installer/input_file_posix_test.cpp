// What may stand in place of an input file of the installer child here: each is refused at
// once, without being read and without waiting for anyone.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "case_name.h"
#include "input_file.h"
#include "installer_fixture.h"
#include "temp_dir.h"

namespace {

using tessaly::test::TempDir;

struct PlantedCase {
    const char* name;
    const char* refusal;
    // Puts something at `path`; `dir` is the test's folder, holding a regular file "real".
    std::function<void(const std::string& path, const std::string& dir)> plant;
};
void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

class InputFilePlanted : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(InputFilePlanted, IsRefusedAtOnce) {
    const PlantedCase& c = GetParam();
    TempDir dir;
    std::ofstream(dir.file("real")) << "secret";
    c.plant(dir.file("input"), dir.path());

    // A blocking open of a pipe without a writer never returns.
    const tessaly::test::Deadline deadline(std::chrono::seconds(20));
    InputFile file(dir.file("input"));
    std::string read;
    EXPECT_EQ(file.state(), InputFile::State::Refused);
    EXPECT_EQ(file.refusal(), c.refusal);
    EXPECT_FALSE(file.readAll(read));
    EXPECT_EQ(read, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputFilePlanted,
    ::testing::Values(
        PlantedCase{"APipe", "not a regular file",
                    [](const std::string& path, const std::string&) {
                        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                    }},
        PlantedCase{"ALinkToARegularFile", "it is a symbolic link",
                    [](const std::string& path, const std::string& dir) {
                        ASSERT_EQ(::symlink((dir + "/real").c_str(), path.c_str()), 0);
                    }},
        PlantedCase{"ASocket", "not a regular file",
                    [](const std::string& path, const std::string&) {
                        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                        sockaddr_un address{};
                        address.sun_family = AF_UNIX;
                        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address),
                                  0);
                        ::close(fd);
                    }}),
    tessaly::test::caseName);

}  // namespace

// A file that scansim writes is complete or absent: a failure never damages an existing one.

#include "scansim/io/AtomicFile.h"
#include "scansim/io/FileError.h"
#include "scansim/io/StreamingFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace scansim {
namespace {

// Checks on disk what the atomic and streaming writers leave behind, with each test working in a
// temporary folder of its own. A test writes by full path, then compares the text it reads back
// and the number of names in the folder, so a leftover temporary file shows up as an extra entry.
// Teardown uses the same listing to empty the folder before removing it.
class ScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so the pattern must be a writable array, and it is
        // copied to m_folder only once the folder exists.
        char pattern[] = "/tmp/file-safety.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        // rmdir refuses a folder that still has entries, so they go first. Removing a symbolic
        // link deletes the link, not its target.
        for (const std::string& name : entries())
            std::remove((m_folder + "/" + name).c_str());
        ::rmdir(m_folder.c_str());
    }

    std::string file(const char* name) const { return m_folder + "/" + name; }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        DIR* dir = ::opendir(m_folder.c_str());
        // A folder that can't be opened gives an empty list, since the loop then ends at once.
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr)
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        if (dir)
            ::closedir(dir);
        return names;
    }

    static std::string contents(const std::string& path)
    {
        // A missing file also reads as an empty string.
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string m_folder;
};

TEST_F(ScratchFolder, AnAtomicWriteReplacesTheWholeFile)
{
    // Far longer than the second text, so an overwrite without truncation would leave a tail of
    // x's.
    writeFileAtomically(file("a.json"), std::string(100000, 'x'));
    writeFileAtomically(file("a.json"), "short");
    EXPECT_EQ(contents(file("a.json")), "short");
    EXPECT_EQ(entries().size(), 1u) << "a temporary file was left behind";
}

TEST_F(ScratchFolder, AFailedWriteNamesTheFileAndLeavesNothing)
{
    const std::string target = file("missing-folder/a.json");
    try {
        writeFileAtomically(target, "text");
        FAIL() << "wrote into a folder that does not exist";
    } catch (const FileError& error) {
        EXPECT_EQ(error.file(), target);
    }
    // With "b" as the only entry, the final count of one covers both failed writes.
    writeFileAtomically(file("b"), "old");
    EXPECT_THROW(writeFileAtomically(m_folder, "text"), FileError) << "a folder was taken for a file";
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(ScratchFolder, AWriteThroughALinkKeepsTheLinkAndRefusesDevices)
{
    writeFileAtomically(file("target.json"), "old");
    ASSERT_EQ(::symlink(file("target.json").c_str(), file("link.json").c_str()), 0);
    writeFileAtomically(file("link.json"), "new");
    struct stat info = {};
    // lstat describes the link itself, where stat would follow it to the target.
    ASSERT_EQ(::lstat(file("link.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(contents(file("target.json")), "new");

    EXPECT_THROW(writeFileAtomically("/dev/null", "text"), FileError);
    EXPECT_THROW(StreamingFile("/dev/null"), FileError);
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(ScratchFolder, AnUncommittedStreamLeavesTheOldFileAsItWas)
{
    writeFileAtomically(file("events.jsonl"), "old log\n");
    {
        // The inner scope destroys the stream before the checks, without a commit.
        StreamingFile stream(file("events.jsonl"));
        for (int i = 0; i < 100000; ++i)
            stream.write("{\"t\": 0, \"duration\": 10}\n");
        // A run that fails before its commit: the stream goes away unfinished.
    }
    EXPECT_EQ(contents(file("events.jsonl")), "old log\n");
    EXPECT_EQ(entries().size(), 1u);

    StreamingFile stream(file("events.jsonl"));
    const std::string big(3u << 20, 'y'); // larger than the buffer
    // One byte goes first so that the large write meets pending data and must come out after it.
    stream.write("a");
    stream.write(big);
    stream.commit();
    EXPECT_EQ(contents(file("events.jsonl")), "a" + big);
}

} // namespace
} // namespace scansim

// test_temp_dir.cpp -- the tests' temporary folder: made under $TMPDIR, removed only when made
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Sets TMPDIR for one scope and puts the old value back.
class TmpdirOverride {
public:
    explicit TmpdirOverride(const std::string& value)
    {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~TmpdirOverride()
    {
        if (old_) setenv("TMPDIR", old_->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    TmpdirOverride(const TmpdirOverride&) = delete;
    TmpdirOverride& operator=(const TmpdirOverride&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(TempDir, IsMadeUnderTmpdirAsTheCurrentFolderAndRemovedAfterwards)
{
    TempDir outer;
    write_text_file(outer.file("keep"), "x");
    std::string made;
    {
        TmpdirOverride tmpdir(outer.path());
        TempDir inner;
        made = inner.path();
        EXPECT_EQ(fs::path(made).parent_path(), fs::path(outer.path()));
        EXPECT_EQ(fs::current_path(), fs::path(made));
        write_text_file(inner.file("scratch"), "y");
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(fs::current_path(), fs::path(outer.path()));
    EXPECT_TRUE(fs::exists(outer.file("keep"))) << "only the folder it made is removed";
}

TEST(TempDir, FailsWithoutRemovingAnythingWhenTheFolderCannotBeMade)
{
    TempDir outer;
    write_text_file(outer.file("keep"), "x");
    // A missing folder, and a plain file where the folder should be: nothing can be made in either.
    for (const std::string& base : {outer.file("missing"), outer.file("keep")}) {
        TmpdirOverride tmpdir(base);
        EXPECT_THROW(TempDir{}, std::runtime_error) << base;
        EXPECT_EQ(fs::current_path(), fs::path(outer.path())) << base;
    }
    EXPECT_EQ(read_text_file(outer.file("keep")), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(outer.path()), fs::directory_iterator()), 1);
}

// Opening page files beneath the page folder: what is served, and what is refused without
// blocking or leaving the folder, with both ways of resolving a path.
#include "posix/page_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/page_paths.hpp"

namespace shell::posix {
namespace {

namespace fs = std::filesystem;

class PageFileTest : public ::testing::TestWithParam<Resolution> {
 protected:
  PageFileTest() {
    base = fs::temp_directory_path() / ("page-file-test-" + std::to_string(getpid()));
    fs::remove_all(base);
    root = base / "dist";
    fs::create_directories(root / "sub");
    write(root / "index.html", "<p>index</p>");
    write(root / "sub" / "page.txt", "inside");
    write(root / "sub" / "index.html", "sub index");
    write(base / "secret.txt", "outside");
    fs::create_symlink(base / "secret.txt", root / "absolute-escape.txt");
    fs::create_symlink("../secret.txt", root / "relative-escape.txt");
    fs::create_symlink(base, root / "folder-escape");
    fs::create_symlink("sub/page.txt", root / "inner-link.txt");
    EXPECT_EQ(mkfifo((root / "pipe.txt").c_str(), 0600), 0);
    // A sparse file: its size is over the bound without writing it.
    std::ofstream(root / "huge.bin").close();
    fs::resize_file(root / "huge.bin", kMaxPageFileBytes + 1);
    write(root / "largest.bin", "");
    fs::resize_file(root / "largest.bin", kMaxPageFileBytes);
  }
  ~PageFileTest() override { fs::remove_all(base); }

  static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

  // The file's content, read through the descriptor that was opened; nothing when refused.
  std::optional<std::string> served(std::string_view url_path) const {
    auto file = open_page_file(root, url_path, GetParam());
    if (!file) return std::nullopt;
    if (file->size > 1024) return "<" + std::to_string(file->size) + " bytes>";
    std::string body(file->size, '\0');
    EXPECT_EQ(read(file->file.get(), body.data(), body.size()), static_cast<ssize_t>(body.size()));
    return body;
  }

  fs::path base;
  fs::path root;
};

TEST_P(PageFileTest, ServesRegularFilesInsideTheFolder) {
  EXPECT_EQ(served("/index.html"), "<p>index</p>");
  EXPECT_EQ(served("/"), "<p>index</p>");
  EXPECT_EQ(served("/sub/page.txt"), "inside");
  EXPECT_EQ(served("/sub/"), "sub index");
  EXPECT_EQ(served("/sub%2Fpage.txt"), "inside");
  EXPECT_EQ(served("/largest.bin"), "<" + std::to_string(kMaxPageFileBytes) + " bytes>");
  const auto file = open_page_file(root, "/sub/page.txt", GetParam());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->mime_type, "text/plain");
}

TEST_P(PageFileTest, RefusesWhatIsNotARegularFileInsideTheFolder) {
  for (const char* path :
       {"/missing.txt", "/sub", "/../secret.txt", "/%2e%2e/secret.txt", "/sub/..%2f..%2fsecret.txt",
        "/%2fetc%2fpasswd", "//etc/passwd", "/sub%00.txt", "/%zz", "/sub\\page.txt",
        "/absolute-escape.txt", "/relative-escape.txt", "/folder-escape/secret.txt",
        "/folder-escape/dist/index.html", "/pipe.txt", "/huge.bin"}) {
    EXPECT_EQ(served(path), std::nullopt) << path;
  }
}

TEST_P(PageFileTest, LinksInsideTheFolderFollowOnlyWhenTheKernelKeepsThemBeneath) {
  const auto inner = served("/inner-link.txt");
  if (GetParam() == Resolution::beneath) {
    EXPECT_EQ(inner, "inside");
  } else {
    EXPECT_EQ(inner, std::nullopt);
  }
}

TEST_P(PageFileTest, AFileSwappedForALinkAfterItWasOpenedIsStillTheOneRead) {
  auto file = open_page_file(root, "/sub/page.txt", GetParam());
  ASSERT_TRUE(file);
  fs::remove(root / "sub" / "page.txt");
  fs::create_symlink(base / "secret.txt", root / "sub" / "page.txt");
  std::string body(file->size, '\0');
  ASSERT_EQ(read(file->file.get(), body.data(), body.size()), static_cast<ssize_t>(body.size()));
  EXPECT_EQ(body, "inside");
  EXPECT_EQ(served("/sub/page.txt"), std::nullopt);
}

std::string resolution_name(const ::testing::TestParamInfo<Resolution>& resolution) {
  return resolution.param == Resolution::beneath ? "Beneath" : "NoLinks";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PageFileTest,
                         ::testing::Values(Resolution::beneath, Resolution::no_links),
                         resolution_name);

}  // namespace
}  // namespace shell::posix

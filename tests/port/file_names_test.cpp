// The names formed beside a picture: where the extension is, what the stem
// is, and the names opened and written from them.
#include "port/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace taviren::port {
namespace {

TEST(FileNames, ExtensionCountsOnlyAfterTheLastFolderOrDrive) {
  struct Case {
    std::string name, extension, stem;
  } cases[] = {
      {"photo.jpg", "jpg", "photo"},
      {"photo", "", "photo"},
      {"a.b.JPEG", "JPEG", "a.b"},
      {"photo.", "", "photo"},            // an empty extension is still one
      {".jpg", "jpg", ""},
      {"pics.d/photo", "", "pics.d/photo"},  // a dot in a folder is not the file's
      {"pics.d/photo.jpg", "jpg", "pics.d/photo"},
      {"a:photo", "", "a:photo"},
      {"b.c:photo", "", "b.c:photo"},     // a drive
      {"pics.d\\photo", "", "pics.d\\photo"},  // a DOS folder
      {"pics\\photo.jpg", "jpg", "pics\\photo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_extension(c.name), c.stem != c.name);
    EXPECT_EQ(extension(c.name), c.extension);
    EXPECT_EQ(name_stem(c.name), c.stem);
    EXPECT_EQ(palette_file_name(c.name), c.stem + ".rgb");
    EXPECT_EQ(opened_name(c.name), c.stem != c.name ? c.name : c.name + ".jpg");
  }
}

}  // namespace
}  // namespace taviren::port

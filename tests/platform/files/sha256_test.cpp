// SHA-256 through the system's cryptography: the standard vectors, any split of the input, and files.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/sha256.h"
#include "tests/platform/temp_folder.h"

namespace {

using platform::FileError;
using platform::Sha256;
using platform_tests::TempFolder;

struct Vector {
    const char* what;
    std::string input;
    const char* digest;
};

// Expected digests are lower-case hex, since they are compared as text with what ToHex gives. The
// 56-character message reaches a second block through padding alone: 56 bytes, one marker byte and
// an 8-byte length make 65, one more than the 64 of a block.
std::vector<Vector> Vectors()
{
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

TEST(Sha256, StandardVectorsInOnePieceAndByteByByte)
{
    for (const auto& v : Vectors()) {
        Sha256 whole;
        ASSERT_TRUE(whole.Ok());
        whole.Update(v.input);
        const auto digest = whole.Finish();
        ASSERT_TRUE(digest.has_value()) << v.what;
        EXPECT_EQ(platform::ToHex(*digest), v.digest) << v.what;
        EXPECT_FALSE(whole.Finish().has_value()) << "a second Finish has nothing to give";

        // One Update call per byte would mean a million calls for the longest input, so that one
        // is hashed whole only. The empty input is under the limit and runs the loop zero times,
        // which checks Finish without any Update.
        if (v.input.size() < 1000) {
            Sha256 pieces;
            for (const char byte : v.input) {
                // The view points at the loop variable, so it is good only for this one call.
                pieces.Update(std::string_view(&byte, 1));
            }
            EXPECT_EQ(platform::ToHex(pieces.Finish().value()), v.digest) << v.what;
        }
    }
}

TEST(Sha256, FilesAndWhatIsNoFile)
{
    TempFolder folder;
    folder.Write("empty.bin", "");
    folder.Write("abc.spic32", "abc");
    folder.Write("million.bin", std::string(1000000, 'a'));
    struct Case {
        std::string name;
        FileError error;
        const char* digest;
    };
    // The empty name makes File give the folder itself, so the last case expects NotARegularFile,
    // not NotFound. A null digest marks a case that must fail; its digest bytes are not compared.
    const std::vector<Case> cases = {
        {"empty.bin", FileError::None, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc.spic32", FileError::None, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"million.bin", FileError::None, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"missing.bin", FileError::NotFound, nullptr},
        {"", FileError::NotARegularFile, nullptr},
    };
    for (const auto& c : cases) {
        const platform::FileDigest result = platform::Sha256OfFile(folder.File(c.name));
        EXPECT_EQ(result.error, c.error) << c.name;
        if (c.digest != nullptr) {
            EXPECT_EQ(platform::ToHex(result.digest), c.digest) << c.name;
        }
    }
}

}  // namespace

/*
 * Covers the remaining Extension helpers: hashing and Base64, slicing, null tests, colour packing,
 * camera visibility and the Play services check. The text, slice and colour tests depend on
 * nothing but their inputs. The viewport tests build a World first and move a camera through it,
 * and the Play services tests install a scripted query that lives in Extension until the fixture
 * removes it. Where a helper reports trouble by logging instead of throwing, a WarningCapture
 * observes it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "levels/utilities/Extension.h"
#include "tests/levels/utilities/WarningCapture.h"

using Engine::Color;
using Engine::Vector3;

// ---- Hashing and encoding ----

TEST(ExtensionText, Sha256IsLowerCaseHexOfTheUtf8Bytes) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"The quick brown fox jumps over the lazy dog",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
        {"\xC3\xA9", "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"},  // "é"
    };
    for (const Case& c : cases) EXPECT_EQ(Extension::sha256(c.text), c.digest) << c.text;
}

TEST(ExtensionText, Base64IsStandardWithPadding) {
    struct Case {
        std::string text;
        const char* encoded;
    };
    // Three bytes become four characters, and '=' fills a short last group: one byte gives two
    // characters and "==", two bytes give three and "=". In the last row the bits of FB FF split
    // into 62, 63 and 60, which are '+', '/' and '8'.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xC3\xA9", "w6k="},              // "é"
        {std::string("a\0b", 3), "YQBi"},  // bytes, not a C string
        {"\xFB\xFF", "+/8="},              // the standard alphabet, not the URL one
    };
    for (const Case& c : cases) EXPECT_EQ(Extension::base64(c.text), c.encoded);
}

TEST(ExtensionText, Base64OfLargeTextHasNoLineBreaksAndDecodesBack) {
    // Longer than one internal encoding block, and not a multiple of three.
    std::string text(3 * 1024 * 1024 + 2, '\0');
    // 131 and 251 share no factor, so the bytes run through all values from 0 to 250 before
    // repeating. This includes zero bytes and bytes that are not valid UTF-8.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 131 % 251);
    const std::string encoded = Extension::base64(text);
    // The length is 1048576 full triples plus two bytes, so 1048577 groups of four characters.
    // Encoding block by block must not pad in the middle, or the total would be larger.
    ASSERT_EQ(encoded.size(), (text.size() + 2) / 3 * 4);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);

    // Decoding writes three bytes for four characters, so a buffer of the encoded size is more
    // than enough.
    std::vector<unsigned char> decoded(encoded.size());
    const int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(encoded.data()),
                                  static_cast<int>(encoded.size()));
    ASSERT_EQ(n, static_cast<int>(encoded.size() / 4 * 3));  // includes the two padding bytes
    // EVP_DecodeBlock counts padding as decoded zero bytes, so the comparison is limited to the
    // original length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.data()), text.size()), text);
}

// ---- Arrays and nulls ----

TEST(ExtensionMisc, SubArrayCopiesTheSlice) {
    const std::vector<int> data{1, 2, 3, 4, 5};
    EXPECT_EQ(Extension::SubArray(data, 1, 3), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Extension::SubArray(data, 0, 5), data);
    // An index equal to the size is allowed as long as the length is zero.
    EXPECT_TRUE(Extension::SubArray(data, 5, 0).empty());
    const std::array<std::string, 3> words{"a", "b", "c"};
    EXPECT_EQ(Extension::SubArray(words, 2, 1), (std::vector<std::string>{"c"}));

    struct Bad {
        int index;
        int length;
    };
    // An index past the end fails even with length zero, as in {6, 0}. In the last pair, index
    // plus length would overflow int, so a bounds check must not rely on that sum in int.
    for (const Bad& b : {Bad{-1, 1}, Bad{0, -1}, Bad{3, 3}, Bad{6, 0}, Bad{1, 2147483647}}) {
        EXPECT_THROW(Extension::SubArray(data, b.index, b.length), std::out_of_range) << b.index << "," << b.length;
    }
}

// One helper serves raw pointers, smart pointers and std::function. It tests the pointer itself,
// so the address of an int holding 0 is not null.
TEST(ExtensionMisc, IsNullIsAPlainNullTest) {
    int value = 0;
    EXPECT_TRUE(Extension::IsNull(static_cast<int*>(nullptr)));
    EXPECT_FALSE(Extension::IsNull(&value));
    EXPECT_TRUE(Extension::IsNull(std::shared_ptr<int>()));
    EXPECT_FALSE(Extension::IsNull(std::make_unique<int>(1)));
    EXPECT_TRUE(Extension::IsNull(std::function<void()>()));
}

// ---- Colour ----

TEST(ExtensionColor, ToIntPacksArgbWithHalvesToEven) {
    struct Case {
        Color color;
        std::uint32_t argb;
    };
    // Channels whose x 255 is exactly 2.5 and 3.5: halves go to the even integer.
    const float twoAndHalf = 0x1.414142p-7f;
    const float threeAndHalf = 0x1.c1c1c2p-7f;
    // The layout is alpha, red, green, blue from the high byte down, each channel being x 255
    // rounded. 0.5 gives 127.5, which goes to 128, or 0x80, and the tie rows 2.5 and 3.5 give 2
    // and 4. A NaN channel becomes 0.
    const Case cases[] = {
        {Color::White(), 0xFFFFFFFFu},
        {Color::Black(), 0xFF000000u},
        {Color::Clear(), 0x00000000u},
        {{1, 0, 0, 1}, 0xFFFF0000u},
        {{0, 1, 0, 0}, 0x0000FF00u},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0x80808080u},
        {{twoAndHalf, threeAndHalf, 0, 1}, 0xFF020400u},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0xCC336699u},
        // Out-of-range channels are clamped instead of spilling into the next.
        {{2.0f, -1.0f, std::nanf(""), 1.5f}, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        // ToInt returns a signed value, negative once alpha reaches 128. The cast lets it be
        // compared with the unsigned literal.
        EXPECT_EQ(static_cast<std::uint32_t>(Extension::ToInt(c.color)), c.argb)
            << c.color.r << " " << c.color.g << " " << c.color.b << " " << c.color.a;
    }
}

TEST(ExtensionColor, ToColorUnpacksEachByte) {
    // The bytes are 80, FF, 40 and 01 for alpha, red, green and blue, so green is 64 / 255.
    const Color c = Extension::ToColor(static_cast<std::int32_t>(0x80FF4001u));
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);  // the sign bit is alpha, not a negative value

    // Unpacking and packing must return the same bits. Byte / 255 x 255 lands close enough to the
    // whole number for rounding to recover it, and several stamps have the top bit set to cover
    // negative ints.
    for (std::uint32_t argb : {0u, 0xFFFFFFFFu, 0x80000000u, 0x12345678u, 0x7F00FF01u, 0xDEADBEEFu}) {
        const auto packed = static_cast<std::int32_t>(argb);
        EXPECT_EQ(Extension::ToInt(Extension::ToColor(packed)), packed) << std::hex << argb;
    }
}

// ---- Viewport ----

TEST(ExtensionViewport, InsideTheMainCameraViewOnly) {
    Engine::World world;
    Engine::GameObject* cameraObject = Engine::GameObject::Create("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->AddComponent<Engine::Camera>();
    cameraObject->transform->SetPosition({0, 0, -10});
    // Default orthographic size 6.4 over a 720 x 1280 frame: 3.6 by 6.4 units each way.
    struct Case {
        Vector3 position;
        bool visible;
    };
    // The camera stands at z = -10 looking towards larger z, so points at z = 0 are ten units in
    // front of it. 3.5 and 3.7 fall on either side of the 3.6 half width, and 6.3 and 6.5 on
    // either side of the 6.4 half height.
    const Case cases[] = {
        {{0, 0, 0}, true},     {{3.5f, 6.3f, 0}, true}, {{-3.5f, -6.3f, 0}, true}, {{3.7f, 0, 0}, false},
        {{0, 6.5f, 0}, false}, {{0, -6.5f, 0}, false},  {{0, 0, -10}, false},  // on the camera's plane
        {{0, 0, -20}, false},                                                  // behind it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extension::isVisible(c.position), c.visible)
            << c.position.x << "," << c.position.y << "," << c.position.z;
    }
    // The view must follow the camera's present position, so a result or matrix kept from the
    // earlier calls would fail here.
    cameraObject->transform->SetPosition({100, 0, -10});
    EXPECT_FALSE(Extension::isVisible({0, 0, 0}));
    EXPECT_TRUE(Extension::isVisible({100, 0, 0}));
}

// With no camera in the world the answer is false plus a warning, not an exception.
TEST(ExtensionViewport, NoCameraMeansNotVisible) {
    Engine::World world;
    UtilitiesTest::WarningCapture log;
    EXPECT_FALSE(Extension::isVisible({0, 0, 0}));
    EXPECT_TRUE(log.Any());
}

// ---- Play services ----

class ExtensionPlayServices : public ::testing::Test {
protected:
    // The installed query holds a raw pointer to this fixture and outlives the test body inside
    // Extension. It has to be removed before the fixture is destroyed.
    void TearDown() override { Extension::SetPlayServicesQuery(nullptr); }

    // A query that counts its calls and answers from a script.
    void Install(std::function<std::optional<int>()> answer) {
        Extension::SetPlayServicesQuery([this, answer = std::move(answer)] {
            ++asked;
            return answer();
        });
    }
    // Shows whether an answer came from the query or from the cache. GoogleTest builds a new
    // fixture for each test, so it starts at zero.
    int asked = 0;
};

TEST_F(ExtensionPlayServices, OffAndroidAvailableWithoutAsking) {
    // Code 1 counts as unavailable in the next test, so the true results below prove that the
    // query is bypassed, not consulted.
    Install([] { return std::optional<int>(1); });
    EXPECT_TRUE(Extension::IsPlayServicesAvailable());  // this build does not run on Android
    EXPECT_TRUE(Extension::IsPlayServicesAvailable(false));
    EXPECT_EQ(asked, 0);
}

TEST_F(ExtensionPlayServices, OnAndroidTheFirstAnswerIsCached) {
    struct Case {
        int code;
        bool available;
    };
    // Only code 0 among these means available. The refusals are cached just like the success, as
    // the second call shows by leaving the count at one.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{9, false}}) {
        asked = 0;
        // Installing a query has to discard the cached answer, otherwise the second row would
        // still report the first row's true.
        Install([code = c.code] { return std::optional<int>(code); });
        EXPECT_EQ(Extension::IsPlayServicesAvailable(true), c.available) << c.code;
        EXPECT_EQ(Extension::IsPlayServicesAvailable(true), c.available) << c.code;
        EXPECT_EQ(asked, 1) << c.code;
    }
}

TEST_F(ExtensionPlayServices, AFailedQueryIsNotCachedAndAskedAgain) {
    UtilitiesTest::WarningCapture log;
    // An empty optional stands for a query that could not answer. The lambda captures it by
    // reference, so assigning 0 below changes the next reply without a new install, which would
    // itself reset the cache.
    std::optional<int> answer;
    Install([&answer] { return answer; });
    EXPECT_FALSE(Extension::IsPlayServicesAvailable(true));
    answer = 0;
    EXPECT_TRUE(Extension::IsPlayServicesAvailable(true));
    EXPECT_EQ(asked, 2);

    // An exception from the query is absorbed and treated as no answer. The new install also drops
    // the true cached just before.
    Install([]() -> std::optional<int> { throw std::runtime_error("no activity"); });
    EXPECT_FALSE(Extension::IsPlayServicesAvailable(true));

    Extension::SetPlayServicesQuery(nullptr);
    EXPECT_FALSE(Extension::IsPlayServicesAvailable(true));
    // The empty answer, the exception and the absent query should each leave a warning. The lower
    // bound leaves room for additional messages.
    EXPECT_GE(log.Warnings().size(), 3u);
}

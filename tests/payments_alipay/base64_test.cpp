// The Base64 codecs: strict decoder, OpenSSL-based decoder, lenient decoder and encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "payments/alipay/base64_additions.h"
#include "payments/alipay/openssl_base64.h"
#include "payments/alipay/strict_base64.h"

namespace alipay {
namespace {

// The text's bytes as Data, with no terminating zero.
Data bytes(std::string_view text) {
  return Data(text.begin(), text.end());
}

Data allByteValues(std::size_t length) {
  Data data(length);
  // i * 37 + 11 is cut to 8 bits. 37 is odd, so any 256 consecutive positions give each byte value
  // once (i = 0 gives 11, i = 1 gives 48), and lengths of 256 and over cover all values.
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return data;
}

// Each plain text with its encoding; between them they cover no pad, one pad and two pads.
struct Rfc4648Vector {
  const char* plain;
  const char* encoded;
} const kRfc4648[] = {{"", ""},
                      {"f", "Zg=="},
                      {"fo", "Zm8="},
                      {"foo", "Zm9v"},
                      {"foob", "Zm9vYg=="},
                      {"fooba", "Zm9vYmE="},
                      {"foobar", "Zm9vYmFy"}};

TEST(Base64, AgreesWithRfc4648Vectors) {
  for (const auto& v : kRfc4648) {
    SCOPED_TRACE(v.encoded);
    // Both encoders and all three decoders must give the same answer for each vector.
    EXPECT_EQ(base64Encoding(bytes(v.plain)), v.encoded);
    EXPECT_EQ(base64StringOfData(bytes(v.plain)), v.encoded);
    EXPECT_EQ(Base64::decodeString(v.encoded), bytes(v.plain));
    EXPECT_EQ(dataOfBase64String(v.encoded), bytes(v.plain));
    EXPECT_EQ(dataWithBase64EncodedString(v.encoded), bytes(v.plain));
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  // 1, 2 and 3 cover the three remainders modulo 3; the longer lengths run over several encoded
  // lines.
  for (std::size_t length : {1u, 2u, 3u, 255u, 256u, 1000u}) {
    SCOPED_TRACE(length);
    const Data data = allByteValues(length);
    const std::string text = base64Encoding(data);
    EXPECT_EQ(Base64::decodeString(text), data);
    EXPECT_EQ(dataOfBase64String(text), data);
    EXPECT_EQ(dataWithBase64EncodedString(text), data);
    // The strict decoder skips the line feeds of 76-character lines, and the lenient decoder skips
    // those of 12-character lines.
    EXPECT_EQ(Base64::decodeString(base64EncodingWithLineLength(data, 76)), data);
    EXPECT_EQ(dataWithBase64EncodedString(base64EncodingWithLineLength(data, 10)), data);
  }
}

// Source and destination are heap blocks of their exact sizes, so the sanitizer build
// catches a read or write past either.
TEST(StrictBase64, DecodesIntoTheCallersBuffer) {
  // capacity is passed in as size. Only the characters other than line breaks are counted, and on
  // kBase64BufferTooSmall size becomes three quarters of that count, rounded up, pads included (6
  // characters need 5, 8 need 6). On success size is the number of bytes written. On
  // kBase64InvalidCharacter, or when nothing is left after the line breaks, size stays as passed.
  struct Case {
    const char* name;
    std::string source;
    std::int32_t capacity;
    std::int32_t code;
    std::int32_t size;   // after the call
    std::string output;  // the bytes written
  } cases[] = {
      {"four characters", "QUJD", 3, 0, 3, "ABC"},
      {"three and a pad", "QUI=", 3, 0, 2, "AB"},
      {"two and two pads", "QQ==", 3, 0, 1, "A"},
      {"line feeds skipped", "QU\nJD\nRA\n==\n", 6, 0, 4, "ABCD"},
      {"CR LF skipped", "QUJD\r\nRA==\r\n", 6, 0, 4, "ABCD"},
      {"group across a line break", "QU\nJDQUJD", 6, 0, 6, "ABCABC"},
      {"six characters write one group", "QUJDRE", 5, 0, 3, "ABC"},
      {"three characters write nothing", "QUJ", 3, 0, 0, ""},
      {"large buffer decodes in one call", "QUJDRA==", 100, 0, 4, "ABCD"},
      {"one byte short", "QUJD", 2, kBase64BufferTooSmall, 3, ""},
      {"six characters need 5", "QUJDRE", 4, kBase64BufferTooSmall, 5, ""},
      {"pads count toward the size", "QUJDRA==", 5, kBase64BufferTooSmall, 6, ""},
      {"negative capacity", "QUJD", -1, kBase64BufferTooSmall, 3, ""},
      {"lone CR", "QU\rJD", 3, kBase64InvalidCharacter, 3, ""},
      {"CR at the very end", "QUJD\r", 3, kBase64InvalidCharacter, 3, ""},
      {"space", "QU JD", 3, kBase64InvalidCharacter, 3, ""},
      {"tab", "\tQUJD", 3, kBase64InvalidCharacter, 3, ""},
      {"hyphen", "QU-D", 3, kBase64InvalidCharacter, 3, ""},
      {"byte above 127", "QU\xC3\xA9", 3, kBase64InvalidCharacter, 3, ""},
      {"third pad", "Q===", 3, kBase64InvalidCharacter, 3, ""},
      {"four pads", "====", 3, kBase64InvalidCharacter, 3, ""},
      {"character after a pad", "QQ==QUJD", 9, kBase64InvalidCharacter, 9, ""},
      {"character after one pad", "QU=D", 3, kBase64InvalidCharacter, 3, ""},
      {"only line breaks", "\n\r\n", 7, 0, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At least one byte is allocated, so zero and negative capacities still get a buffer. It is
    // filled with 0xEE, so bytes the decoder did not write can be told apart.
    auto buffer = std::make_unique<std::uint8_t[]>(c.capacity > 0 ? c.capacity : 1);
    std::memset(buffer.get(), 0xEE, c.capacity > 0 ? c.capacity : 1);
    std::int32_t size = c.capacity;
    auto source = std::make_unique<std::uint8_t[]>(c.source.size());
    std::memcpy(source.get(), c.source.data(), c.source.size());
    std::int32_t code = decodeBase64Buffer(buffer.get(), size, source.get(),
                                           static_cast<std::int32_t>(c.source.size()));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(size, c.size);
    // Exactly the expected bytes were written, and nothing after them.
    const std::string written(buffer.get(), buffer.get() + std::max(c.capacity, 0));
    // The capacity bytes must be the expected output followed by 0xEE: capacity 3 with output "AB"
    // must read "AB\xEE".
    const std::string untouched(written.size() - std::min(written.size(), c.output.size()), '\xEE');
    EXPECT_EQ(written, c.output + untouched);
  }
}

TEST(StrictBase64, NothingToDecode) {
  std::int32_t size = 9;
  const std::uint8_t source[] = {'Q'};
  // A zero or negative source length, or a null source, returns 0 and leaves size alone, even with
  // no destination.
  EXPECT_EQ(decodeBase64Buffer(nullptr, size, source, 0), 0);
  EXPECT_EQ(decodeBase64Buffer(nullptr, size, source, -4), 0);
  EXPECT_EQ(decodeBase64Buffer(nullptr, size, nullptr, 4), 0);
  EXPECT_EQ(size, 9);
}

TEST(StrictBase64, NoDestinationOnlyAsksForTheSize) {
  const std::string source = "QUJDRA==";
  std::int32_t size = 1000;
  // With a null destination the call only reports the size needed: 6 for these 8 characters,
  // whatever size was passed in.
  EXPECT_EQ(decodeBase64Buffer(nullptr, size, reinterpret_cast<const std::uint8_t*>(source.data()),
                               static_cast<std::int32_t>(source.size())),
            kBase64BufferTooSmall);
  EXPECT_EQ(size, 6);
}

TEST(StrictBase64, DecodeString) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"", ""},      {"QUJD", "ABC"}, {"QUJDRE", "ABC"},  {"QU\r\nJD", "ABC"},
      {"QU JD", ""}, {"Q===", ""},    {"QU\xC3\xA9", ""}, {"\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64::decodeString(c.text), bytes(c.expected));
  }
}

TEST(OpenSslBase64, PadsAreCountedAtTheEndOfWhatTheDecoderReads) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"two and two pads", "QQ==", "A"},
      {"three and a pad", "QUI=", "AB"},
      {"four characters", "QUJD", "ABC"},
      {"pads before a line feed", "QUJDQQ==\n", "ABCA"},
      {"two pads and LF", "QQ==\n", "A"},
      {"one pad and CR LF", "QUI=\r\n", "AB"},
      {"leading blanks and tabs", " \t QQ==", "A"},
      {"trailing blanks and tabs", "QUI= \t ", "AB"},
      {"trailing hyphens", "QQ==--", "A"},
      {"everything trimmed at the end", "QUJDQUI=\r\n- \t\n", "ABCAB"},
      {"blanks at both ends", "  QQ==  ", "A"},
      {"only blanks", "   ", ""},
      {"pads inside count as zero bits", "QQ==QUJD", std::string("A\0\0ABC", 6)},
      {"leading line feed refused", "\nQQ==", ""},
      {"leading hyphen refused", "-QQ==", ""},
      {"line feed between the pads refused", "QQ=\n=", ""},
      {"empty", "", ""},
      {"only pads", "====", ""},
      {"only pads and a line feed", "====\n", ""},
      {"more pads than bytes", "QQ======", ""},
      {"not a multiple of four", "QUJ", ""},
      {"outside the alphabet", "QU!D", ""},
      {"line feed inside", "QUJD\nQUJD", ""},
      {"outside ASCII", "QUJDé===", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // dataOfBase64String returns empty for every text it refuses, so a refused text and an empty
    // one look the same. Pads inside the text decode as zero bits: "QQ==" gives "A" and two zero
    // bytes before the "ABC" of "QUJD".
    EXPECT_EQ(dataOfBase64String(c.text), bytes(c.expected));
  }
}

// Byte-at-a-time readings of the strict and lenient rules, to hold the bulk paths of the
// decoders to: every case below puts one odd byte at every position of a long text.
std::optional<Data> strictByTheRules(std::string_view text) {
  std::string kept;
  int pads = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) continue;
    if (c == '=') {
      if (++pads > 2) return std::nullopt;
    } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') {
      return std::nullopt;
    } else if (pads > 0) {
      return std::nullopt;
    }
    kept += c;
  }
  // An unfinished final group is dropped: "QUJDRE" keeps "QUJD".
  kept.resize(kept.size() / 4 * 4);
  Data out = dataOfBase64String(kept);
  return out;
}

// Lenient rules: any byte of 0x80 or above anywhere empties the result. Reading stops at the first
// pad, and only alphabet characters are kept before it. An unfinished group is completed only when
// a pad was seen; otherwise it is dropped.
Data lenientByTheRules(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return {};
  }
  for (char c : text) {
    if (c == '=') break;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/') kept += c;
  }
  const std::size_t rest = kept.size() % 4;
  if (rest > 0 && text.find('=') != std::string_view::npos) {
    // One pending value still makes a byte: its six bits, then zero bits.
    kept += rest == 1 ? "A==" : std::string(4 - rest, '=');
  } else {
    kept.resize(kept.size() - rest);
  }
  return dataOfBase64String(kept);
}

TEST(Base64, BulkPathsAgreeWithTheRulesAtEveryPosition) {
  // 60 bytes encode to 80 characters with no pad, so every pad in the texts below comes from the
  // inserted piece.
  const std::string plain = base64Encoding(allByteValues(60));  // 80 characters
  for (const char* odd : {"\n", "\r\n", "\r", " ", "=", "==", "\xC3\xA9", "-", "\n\n\n\n"}) {
    // The bound is inclusive, so each piece is also tried after the last character.
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const std::string text = plain.substr(0, at) + odd + plain.substr(at);
      SCOPED_TRACE(testing::PrintToString(text));
      const auto strict = strictByTheRules(text);
      EXPECT_EQ(Base64::decodeString(text), strict.value_or(Data{}));
      std::int32_t size = 0;
      const auto* source = reinterpret_cast<const std::uint8_t*>(text.data());
      const auto length = static_cast<std::int32_t>(text.size());
      // With no destination, a text the strict rules accept only asks for its size, which is never
      // zero here, while a refused text reports the bad character.
      EXPECT_EQ(decodeBase64Buffer(nullptr, size, source, length),
                strict ? kBase64BufferTooSmall : kBase64InvalidCharacter);
      EXPECT_EQ(dataWithBase64EncodedString(text), lenientByTheRules(text));
    }
  }
}

TEST(LenientBase64, SkipsStopsAndDrops) {
  struct Case {
    const char* name;
    std::string text;
    Data expected;
  } cases[] = {
      {"spaces and line breaks anywhere", " Q U\r\nJ\tD\n", bytes("ABC")},
      {"other characters ignored", "QU!J-D*", bytes("ABC")},
      {"unfinished group dropped", "QUJDRE", bytes("ABC")},
      {"two values and a pad", "QUJDQQ==", bytes("ABCA")},
      {"three values and a pad", "QUI=", bytes("AB")},
      {"stops at the first pad", "QUI=QUJD", bytes("AB")},
      {"pad with an empty group", "QUJD=QUJD", bytes("ABC")},
      {"leading pad", "=QUJD", {}},
      {"one value and a pad keeps its six bits", "Q=", {0x40}},
      {"outside ASCII", "QUJDé", {}},
      {"outside ASCII after a pad", "QQ==QUJDé", {}},
      {"outside ASCII within a long run", "QUJDQUJDQUJDQUJDQUJDQU\xC3\xA9JD", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dataWithBase64EncodedString(c.text), c.expected);
    // initWithBase64EncodedString must give the same result as dataWithBase64EncodedString for
    // every case.
    EXPECT_EQ(initWithBase64EncodedString(c.text), c.expected);
  }
}

TEST(Base64Encoder, PadsAndLineLengths) {
  // 57 bytes make exactly 76 characters, one full line at length 76.
  const std::string line76 = base64Encoding(allByteValues(57));
  ASSERT_EQ(line76.size(), 76u);
  struct Case {
    const char* name;
    Data data;
    // A line length is rounded up to a multiple of four (10 gives 12, 1 gives 4), and 0 means no
    // line breaks. Each full line ends in a line feed, and a short last line does not.
    std::uint32_t lineLength;
    std::string expected;
  } cases[] = {
      {"empty", {}, 76, ""},
      {"3k + 1 bytes end in ==", bytes("abcd"), 0, "YWJjZA=="},
      {"3k + 2 bytes end in =", bytes("abcde"), 0, "YWJjZGU="},
      {"3k bytes have no pad", bytes("abcdef"), 0, "YWJjZGVm"},
      {"57 bytes at 76 are one full line", allByteValues(57), 76, line76 + "\n"},
      {"58 bytes at 76 add a short last line", allByteValues(58), 76,
       line76 + "\n" + base64Encoding(allByteValues(58)).substr(76)},
      {"length 10 gives lines of 12", bytes("abcdefghijklmno"), 10, "YWJjZGVmZ2hp\namtsbW5v"},
      {"length 1 gives lines of 4", bytes("abcdef"), 1, "YWJj\nZGVm\n"},
      {"length 12 exactly", bytes("abcdefghi"), 12, "YWJjZGVmZ2hp\n"},
      {"a short last group can fill the line", bytes("abcde"), 8, "YWJjZGU=\n"},
      {"a padded group alone fills a line of 4", bytes("abcd"), 4, "YWJj\nZA==\n"},
      {"56 bytes at 76 fill the line with pads", allByteValues(56), 76,
       base64Encoding(allByteValues(56)) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base64EncodingWithLineLength(c.data, c.lineLength), c.expected);
  }
  // Without a line length, even 1000 bytes encode with no line feed.
  EXPECT_EQ(base64Encoding(allByteValues(1000)).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace alipay

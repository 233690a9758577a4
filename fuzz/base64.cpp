// The three Base64 decoders each do what their header says, the strict one agreeing with
// OpenSSL's bytes on every text it accepts, and the encoder's text, at any line length, keeps
// its line layout and decodes back through all three.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_app.h"
#include "payments/alipay/base64_additions.h"
#include "payments/alipay/openssl_base64.h"
#include "payments/alipay/strict_base64.h"

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string hex(const alipay::Data& data) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto byte : data) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// The lenient decoder as documented: non-ASCII gives nothing, other strangers are skipped,
// the first "=" flushes what is pending, an unfinished group without a pad is dropped.
alipay::Data lenientReference(std::string_view text) {
  alipay::Data out;
  if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) return out;
  unsigned bits = 0;
  int pending = 0;
  for (char c : text) {
    if (c == '=') {
      if (pending == 1) out.push_back(static_cast<std::uint8_t>(bits << 2));
      if (pending == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
      if (pending == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
      }
      break;
    }
    auto index = kAlphabet.find(c);
    if (index == std::string_view::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(index);
    if (++pending == 4) {
      out.push_back(static_cast<std::uint8_t>(bits >> 16));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
      out.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      pending = 0;
    }
  }
  return out;
}

// What the strict decoder's header promises it accepts, read apart: LF and CR LF are skipped,
// the rest is the alphabet followed by at most two pads. The characters without line breaks.
std::optional<std::string> strictCharacters(std::string_view text) {
  std::string characters;
  int pads = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) continue;
    if (c == '=') {
      if (++pads > 2) return std::nullopt;
    } else if (kAlphabet.find(c) == std::string_view::npos || pads > 0) {
      return std::nullopt;
    }
    characters += c;
  }
  return characters;
}

// OpenSSL's bytes for whole groups of four, less one per trailing pad.
alipay::Data opensslBytes(std::string_view groups) {
  alipay::Data out(groups.size() / 4 * 3 + 1);
  int decoded = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(groups.data()),
                                static_cast<int>(groups.size()));
  fuzzing::check(decoded >= 0, "OpenSSL reads what the strict decoder accepts",
                 std::string(groups));
  std::size_t pads = groups.size() - std::min(groups.size(), groups.find_last_not_of('=') + 1);
  out.resize(static_cast<std::size_t>(decoded) - pads);
  return out;
}

void checkStrictDecoder(std::string_view text) {
  const std::optional<std::string> characters = strictCharacters(text);
  alipay::Data expected;
  // An unfinished last group writes nothing.
  if (characters) expected = opensslBytes(characters->substr(0, characters->size() / 4 * 4));
  fuzzing::check(alipay::Base64::decodeString(text) == expected,
                 "decodeString gives OpenSSL's bytes, or none for a refused text", text);

  const auto* source = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  constexpr std::int32_t kUntouched = 0x5eed;
  constexpr std::uint8_t kFill = 0xa5;
  std::vector<std::uint8_t> buffer(text.size() + 8, kFill);
  auto untouchedFrom = [&](std::size_t from) {
    return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                       [](std::uint8_t b) { return b == kFill; });
  };
  std::int32_t size = kUntouched;
  std::int32_t code = alipay::decodeBase64Buffer(buffer.data(), size, source, length);
  if (!characters) {
    fuzzing::check(
        code == alipay::kBase64InvalidCharacter && size == kUntouched && untouchedFrom(0),
        "a refused text gives -18, keeps the size and writes nothing", text);
    return;
  }
  if (characters->empty()) {
    fuzzing::check(code == alipay::kBase64Success && size == kUntouched && untouchedFrom(0),
                   "nothing to decode gives 0, keeps the size and writes nothing", text);
    return;
  }
  const auto needed = static_cast<std::int32_t>((6 * characters->size() + 7) / 8);
  std::fill(buffer.begin(), buffer.end(), kFill);
  size = 0;
  code = alipay::decodeBase64Buffer(nullptr, size, source, length);
  fuzzing::check(code == alipay::kBase64BufferTooSmall && size == needed,
                 "asking without a destination gives -16 and the size needed", text);
  size = needed - 1;
  code = alipay::decodeBase64Buffer(buffer.data(), size, source, length);
  fuzzing::check(code == alipay::kBase64BufferTooSmall && size == needed && untouchedFrom(0),
                 "one byte short gives -16 and the size needed, writing nothing", text);
  for (std::int32_t spare : {0, 8}) {
    size = needed + spare;
    code = alipay::decodeBase64Buffer(buffer.data(), size, source, length);
    bool same = code == alipay::kBase64Success &&
                size == static_cast<std::int32_t>(expected.size()) &&
                std::equal(expected.begin(), expected.end(), buffer.begin());
    fuzzing::check(same && untouchedFrom(static_cast<std::size_t>(needed)),
                   "room enough gives 0 and OpenSSL's bytes, within the size needed", text);
    std::fill(buffer.begin(), buffer.end(), kFill);
  }
}

// Any bytes as a text the strict decoder mostly accepts: the alphabet, line breaks now and
// then, and pads only where a byte asks for one.
std::string strictShaped(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b < 0xf0) {
      out += kAlphabet[b % 64];
    } else if (b < 0xf8) {
      out += '\n';
    } else if (b < 0xfc) {
      out += "\r\n";
    } else if (b < 0xfe) {
      out += '=';
    } else {
      out += '\r';
    }
  }
  return out;
}

void checkEncoderLayout(const alipay::Data& bytes, std::uint32_t lineLength) {
  std::string plain = alipay::base64StringOfData(bytes);
  std::string text = alipay::base64EncodingWithLineLength(bytes, lineLength);
  std::string joined = text;
  joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
  fuzzing::check(joined == plain, "line breaks are all the encoder adds", text);
  if (lineLength == 0) {
    fuzzing::check(text == plain, "no line breaks at line length 0", text);
  } else {
    const std::size_t width = (lineLength + 3) / 4 * 4;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      fuzzing::check(end - start == width, "every broken line is as wide as documented", text);
    }
    std::size_t last = text.size() - start;
    fuzzing::check(last < width && (last > 0 || plain.empty() || text.back() == '\n'),
                   "a full last line ends with a line feed, a shorter one without", text);
  }
  fuzzing::check(alipay::dataWithBase64EncodedString(text) == bytes,
                 "the lenient decoder reads the encoder's text", text);
  fuzzing::check(alipay::Base64::decodeString(text) == bytes,
                 "the strict decoder reads the encoder's text", text);
}

// OpenSSL's decoder reads the encoder's text, also with what its header says it trims around
// it (blanks before; blanks, line ends and "-" after), and refuses it with anything else.
void checkOpensslReading(const alipay::Data& bytes) {
  std::string plain = alipay::base64StringOfData(bytes);
  fuzzing::check(alipay::dataOfBase64String(plain) == bytes,
                 "OpenSSL's decoder reads the encoder's text", plain);
  for (std::string_view around : {" ", "\t", "\n", "\r\n", "-", " \n", "\t \r\n-"}) {
    for (bool before : {false, true}) {
      std::string decorated = before ? std::string(around) + plain : plain + std::string(around);
      bool trimmed = around.find_first_not_of(before ? " \t" : " \t\r\n-") == std::string::npos;
      alipay::Data read = alipay::dataOfBase64String(decorated);
      if (read != (trimmed ? bytes : alipay::Data())) {
        fuzzing::check(false,
                       trimmed ? "OpenSSL's decoder trims blanks, line ends and \"-\" as documented"
                               : "OpenSSL's decoder refuses other characters around the text",
                       decorated + "\n" + hex(read));
      }
    }
  }
}

void checkDecoders(std::string_view text) {
  alipay::Data lenient = alipay::initWithBase64EncodedString(text);
  alipay::Data reference = lenientReference(text);
  // The detail is built only for a failure: it costs more than the check.
  if (lenient != reference) {
    fuzzing::check(false, "the lenient decoder as documented",
                   std::string(text) + "\n" + hex(lenient) + "\n" + hex(reference));
  }

  alipay::Data strict = alipay::Base64::decodeString(text);
  if (!strict.empty()) {
    bool accepted = std::all_of(text.begin(), text.end(), [](char c) {
      return kAlphabet.find(c) != std::string_view::npos || c == '=' || c == '\n' || c == '\r';
    });
    fuzzing::check(accepted, "the strict decoder accepts only the alphabet, pads and line breaks",
                   text);
  }

  alipay::Data openssl = alipay::dataOfBase64String(text);
  std::size_t pads = 0;
  while (pads < 2 && pads < text.size() && text[text.size() - 1 - pads] == '=') ++pads;
  std::string_view head = text.substr(0, text.size() - pads);
  bool plainBlocks =
      !text.empty() && text.size() % 4 == 0 && std::all_of(head.begin(), head.end(), [](char c) {
        return kAlphabet.find(c) != std::string_view::npos;
      });
  if (plainBlocks) {
    fuzzing::check(openssl.size() == text.size() / 4 * 3 - pads,
                   "three bytes per four characters, less one per pad", text);
  }
  if (!openssl.empty()) {
    fuzzing::check(openssl.size() <= text.size() / 4 * 3, "never more than three per four", text);
  }
  if (plainBlocks) {
    fuzzing::check(openssl == strict && strict == lenient, "the decoders agree on plain blocks",
                   text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzzing::textOf(data, size);
  checkDecoders(text);
  checkStrictDecoder(text);
  checkStrictDecoder(strictShaped(text));
  FuzzedDataProvider input(data, size);
  // Lines past the encoder's 8 KiB scratch take another path; repeating the bytes fills them.
  // Filled lines are slow to check, so one input in eight has them.
  const bool longLines = input.ConsumeIntegralInRange<int>(0, 7) == 0;
  auto lineLength = longLines ? input.ConsumeIntegralInRange<std::uint32_t>(8000, 8192 + 1024)
                              : input.ConsumeIntegralInRange<std::uint32_t>(0, 511);
  auto rest = input.ConsumeRemainingBytes<std::uint8_t>();
  alipay::Data bytes(rest.begin(), rest.end());
  checkOpensslReading(bytes);
  if (longLines && !rest.empty()) {
    const std::size_t wanted = (lineLength + 3) / 4 * 3 + rest.size();
    while (bytes.size() < wanted) bytes.insert(bytes.end(), rest.begin(), rest.end());
  }
  checkEncoderLayout(bytes, lineLength);
  return 0;
}

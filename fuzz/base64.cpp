// The three Base64 decoders each do what their header says, and the encoder's text, at any
// line length, keeps its line layout and decodes back through all three.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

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
  fuzzing::check(alipay::dataOfBase64String(plain) == bytes,
                 "OpenSSL's decoder reads the encoder's text", plain);
  // What OpenSSL trims around a text it may take or refuse, but never misread.
  for (const char* around : {" ", "\t", "\n", "\r\n", "-", " \n"}) {
    for (bool before : {false, true}) {
      if (before && std::string_view(around).find_first_of("\n-") != std::string_view::npos) {
        continue;
      }
      std::string decorated = before ? around + plain : plain + around;
      alipay::Data read = alipay::dataOfBase64String(decorated);
      fuzzing::check(read.empty() || read == bytes,
                     "OpenSSL's decoder takes or refuses a trimmed text, never misreads it",
                     decorated + "\n" + hex(read));
    }
  }
}

void checkDecoders(std::string_view text) {
  alipay::Data lenient = alipay::initWithBase64EncodedString(text);
  fuzzing::check(lenient == lenientReference(text), "the lenient decoder as documented",
                 std::string(text) + "\n" + hex(lenient) + "\n" + hex(lenientReference(text)));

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
  checkDecoders(fuzzing::textOf(data, size));
  FuzzedDataProvider input(data, size);
  auto lineLength = input.ConsumeIntegralInRange<std::uint32_t>(0, 511);
  auto rest = input.ConsumeRemainingBytes<std::uint8_t>();
  checkEncoderLayout(alipay::Data(rest.begin(), rest.end()), lineLength);
  return 0;
}

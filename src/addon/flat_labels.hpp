// The labels that decoded values carry over and over (kind texts, the
// identifiers that certificates and CRLs name most), which the materialiser
// holds as constants: the program names one by its index, so that it is
// neither copied nor cut out of the texts. The build writes this list into
// the materialiser in place of FlatLabels, so the two cannot drift; each
// entry is plain ASCII without escapes, written alike in both languages.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace asn1::addon {

// clang-format off
inline constexpr std::string_view kFlatLabels[] = {
    "explicit", "implicit", "general", "utf8", "printable", "ia5",
    "account", "hash", "serialNumber", "sha256WithEcDSA", "secp256r1", "member", "sha3-256", "secp256k1",
    "sha256", "sha3-256WithEcDSA", "ed25519", "hashData", "commonName", "ecdsa",
    "2.5.4.4", "2.5.4.6", "2.5.4.7", "2.5.4.8", "2.5.4.9", "2.5.4.10", "2.5.4.11", "2.5.4.12",
    "2.5.4.17", "2.5.4.42", "2.5.4.43", "2.5.4.46", "2.5.4.97",
    "2.5.29.14", "2.5.29.15", "2.5.29.16", "2.5.29.17", "2.5.29.18", "2.5.29.19", "2.5.29.20",
    "2.5.29.21", "2.5.29.31", "2.5.29.32", "2.5.29.35", "2.5.29.37",
    "1.2.840.113549.1.1.1", "1.2.840.113549.1.1.5", "1.2.840.113549.1.1.10", "1.2.840.113549.1.1.11",
    "1.2.840.113549.1.1.12", "1.2.840.113549.1.1.13", "1.2.840.113549.1.9.1",
    "1.2.840.10045.4.3.3", "1.2.840.10045.4.3.4", "1.3.132.0.34", "1.3.132.0.35",
    "1.3.6.1.5.5.7.1.1", "1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.48.1",
    "1.3.6.1.5.5.7.48.2", "2.23.140.1.2.1", "2.23.140.1.2.2", "1.3.6.1.4.1.311.21.1",
    "0.9.2342.19200300.100.1.25",
};
// clang-format on

// Where each label lies, by a hash of its size and last octets, probed
// linearly: a third full at most, so that a probe for any other text ends
// at an empty slot within a few steps.
class FlatLabelIndex {
 public:
  static constexpr size_t kSlots = 256;
  static constexpr uint8_t kEmpty = 0xFF;
  static_assert(std::size(kFlatLabels) * 3 <= kSlots && std::size(kFlatLabels) < kEmpty);

  consteval FlatLabelIndex() {
    slots_.fill(kEmpty);
    for (size_t i = 0; i < std::size(kFlatLabels); ++i) {
      size_t at = slot(kFlatLabels[i]);
      while (slots_[at] != kEmpty) at = (at + 1) % kSlots;
      slots_[at] = static_cast<uint8_t>(i);
    }
  }

  // The index of `text` in kFlatLabels; none for any other text.
  std::optional<uint8_t> find(std::string_view text) const {
    if (text.size() < 2) return std::nullopt;
    for (size_t at = slot(text);; at = (at + 1) % kSlots) {
      const uint8_t index = slots_[at];
      if (index == kEmpty) return std::nullopt;
      if (same(kFlatLabels[index], text)) return index;
    }
  }

 private:
  // Labels that share a stem differ in their last octets.
  static constexpr size_t slot(std::string_view text) {
    const size_t n = text.size();
    return (n * 29 + static_cast<uint8_t>(text[n - 1]) * 7 + static_cast<uint8_t>(text[n - 2]) * 3 +
            static_cast<uint8_t>(text[n / 2])) %
           kSlots;
  }

  // Whether two texts are equal, compared inline in words from both ends
  // (overlapping): labels are short, and a call to memcmp costs more.
  static bool same(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8)
        if (word<uint64_t>(a, i) != word<uint64_t>(b, i)) return false;
      return word<uint64_t>(a, n - 8) == word<uint64_t>(b, n - 8);
    }
    if (n >= 4)
      return word<uint32_t>(a, 0) == word<uint32_t>(b, 0) &&
             word<uint32_t>(a, n - 4) == word<uint32_t>(b, n - 4);
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  template <typename Word>
  static Word word(std::string_view text, size_t at) {
    Word value;
    std::memcpy(&value, text.data() + at, sizeof value);
    return value;
  }

  std::array<uint8_t, kSlots> slots_{};
};

inline constexpr FlatLabelIndex kFlatLabelIndex;

// A text with the index of the label it is, if any: found once by whoever
// keeps the text (an identifier's, kept from call to call), so that writing
// it looks nothing up.
struct LabelledText {
  static constexpr uint8_t kNoLabel = FlatLabelIndex::kEmpty;
  explicit LabelledText(std::string_view text)
      : text(text), label(kFlatLabelIndex.find(text).value_or(kNoLabel)) {}
  LabelledText(std::string_view text, uint8_t label) : text(text), label(label) {}
  std::string_view text;
  uint8_t label;
};

}  // namespace asn1::addon

// The texts of the object identifiers a thread decoded last, by their
// contents octets: certificates name the same few dozen identifiers over
// and over, and finding one here costs less than reading its arcs, looking
// for its name and printing it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "addon/flat_labels.hpp"

namespace asn1::addon {

// A direct-mapped table: each contents has one slot, which holds the last
// identifier kept there. Only what fits is kept.
class OidTexts {
 public:
  static constexpr size_t kMaxContents = 16;
  static constexpr size_t kMaxText = 63;

  // The text kept for `contents`, with its label; none when another
  // identifier holds its slot.
  std::optional<LabelledText> find(std::span<const uint8_t> contents) const {
    if (contents.empty() || contents.size() > kMaxContents) return std::nullopt;
    const Entry& entry = entries_[slot(contents)];
    if (entry.contents_size != contents.size() || entry.key != key_of(contents)) return std::nullopt;
    return LabelledText(std::string_view(entry.text.data(), entry.text_size), entry.label);
  }

  // Keeps `text` as the text of `contents` when both fit.
  void keep(std::span<const uint8_t> contents, LabelledText labelled) {
    const std::string_view text = labelled.text;
    if (contents.empty() || contents.size() > kMaxContents || text.size() > kMaxText) return;
    Entry& entry = entries_[slot(contents)];
    entry.contents_size = static_cast<uint8_t>(contents.size());
    entry.key = key_of(contents);
    entry.label = labelled.label;
    entry.text_size = static_cast<uint8_t>(text.size());
    std::memcpy(entry.text.data(), text.data(), text.size());
  }

 private:
  static constexpr size_t kSlots = 64;

  // Identifiers under one arc differ mostly in their last octets.
  static size_t slot(std::span<const uint8_t> contents) {
    const size_t n = contents.size();
    return (contents[n - 1] * 7u + contents[n / 2] * 3u + n) % kSlots;
  }

  // Contents of 1 to 16 octets as two words, which with their size say
  // every octet: compared as words, not octet by octet.
  static_assert(kMaxContents <= 2 * sizeof(uint64_t));
  struct Key {
    uint64_t first = 0, last = 0;
    bool operator==(const Key&) const = default;
  };
  static Key key_of(std::span<const uint8_t> contents) {
    const uint8_t* const at = contents.data();
    const size_t n = contents.size();
    Key key;
    if (n >= 8) {
      std::memcpy(&key.first, at, sizeof key.first);
      std::memcpy(&key.last, at + n - 8, sizeof key.last);
    } else if (n >= 4) {
      uint32_t first, last;
      std::memcpy(&first, at, sizeof first);
      std::memcpy(&last, at + n - 4, sizeof last);
      key = {first, last};
    } else {
      key.first = at[0] | at[n / 2] << 8 | at[n - 1] << 16;
    }
    return key;
  }

  struct Entry {
    Key key;
    uint8_t contents_size = 0;  // none kept while 0
    uint8_t text_size = 0;
    uint8_t label = LabelledText::kNoLabel;
    std::array<char, kMaxText> text;
  };
  std::array<Entry, kSlots> entries_{};
};

}  // namespace asn1::addon

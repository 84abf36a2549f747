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

namespace asn1::addon {

// A direct-mapped table: each contents has one slot, which holds the last
// identifier kept there. Only what fits is kept.
class OidTexts {
 public:
  static constexpr size_t kMaxContents = 16;
  static constexpr size_t kMaxText = 63;

  // The text kept for `contents`; none when another identifier holds its slot.
  std::optional<std::string_view> find(std::span<const uint8_t> contents) const {
    if (contents.empty() || contents.size() > kMaxContents) return std::nullopt;
    const Entry& entry = entries_[slot(contents)];
    if (entry.contents_size != contents.size() ||
        std::memcmp(entry.contents.data(), contents.data(), contents.size()))
      return std::nullopt;
    return std::string_view(entry.text.data(), entry.text_size);
  }

  // Keeps `text` as the text of `contents` when both fit.
  void keep(std::span<const uint8_t> contents, std::string_view text) {
    if (contents.empty() || contents.size() > kMaxContents || text.size() > kMaxText) return;
    Entry& entry = entries_[slot(contents)];
    entry.contents_size = static_cast<uint8_t>(contents.size());
    std::memcpy(entry.contents.data(), contents.data(), contents.size());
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

  struct Entry {
    uint8_t contents_size = 0;  // none kept while 0
    uint8_t text_size = 0;
    std::array<uint8_t, kMaxContents> contents;
    std::array<char, kMaxText> text;
  };
  std::array<Entry, kSlots> entries_{};
};

}  // namespace asn1::addon

// BER delimiting: identifier, length and end-of-contents rules, every read
// checked against what is left of the input.
#include "core/ber_reader.hpp"

#include <limits>

namespace asn1 {
namespace {

// A forward cursor whose only way to take octets is the checked take().
class Cursor {
 public:
  explicit Cursor(ByteView input) : input_(input) {}

  // Takes n octets; false, taking nothing, when fewer than n are left.
  bool take(size_t n, ByteView& out) {
    if (n > input_.size() - pos_) return false;
    out = input_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool take_octet(uint8_t& out) {
    ByteView octet;
    if (!take(1, octet)) return false;
    out = octet[0];
    return true;
  }
  size_t pos() const { return pos_; }
  size_t left() const { return input_.size() - pos_; }

 private:
  ByteView input_;
  size_t pos_ = 0;
};

struct Header {
  BerTag tag;
  bool constructed = false;
  bool indefinite = false;
  size_t length = 0;  // of the contents; unset for the indefinite form
  size_t size = 0;    // identifier and length octets
};

// Reads identifier and length octets; a definite length must fit in what
// follows them. False on any violation.
bool read_header(ByteView input, Header& out) {
  Cursor cursor(input);
  uint8_t id = 0;
  if (!cursor.take_octet(id)) return false;
  out.tag.tag_class = static_cast<BerClass>(id >> 6);
  out.constructed = (id & 0x20) != 0;
  uint32_t number = id & 0x1F;
  if (number == 0x1F) {
    // High-tag-number form: seven bits per octet, bit 8 set on all but the last.
    number = 0;
    uint8_t octet = 0;
    do {
      if (!cursor.take_octet(octet)) return false;
      if (number > (std::numeric_limits<uint32_t>::max() >> 7)) return false;  // Overflow.
      number = (number << 7) | (octet & 0x7F);
    } while (octet & 0x80);
  }
  out.tag.number = number;

  uint8_t first = 0;
  if (!cursor.take_octet(first)) return false;
  out.indefinite = first == 0x80;
  out.length = 0;
  if (out.indefinite) {
    if (!out.constructed) return false;  // Indefinite length needs a constructed encoding.
  } else if (first == 0xFF) {
    return false;  // Reserved for future use.
  } else if (first & 0x80) {
    ByteView octets;
    if (!cursor.take(first & 0x7F, octets)) return false;
    for (uint8_t octet : octets) {
      if (out.length > (std::numeric_limits<size_t>::max() >> 8)) return false;  // Overflow.
      out.length = (out.length << 8) | octet;
    }
  } else {
    out.length = first;
  }
  if (!out.indefinite && out.length > cursor.left()) return false;
  out.size = cursor.pos();
  return true;
}

enum class ScanEnd : uint8_t { Found, Malformed, TooDeep };

// Offset just past the end-of-contents octets that close the indefinite TLV
// whose contents start at `start`. Iterative; nested indefinite levels beyond
// kMaxDepth fail.
ScanEnd find_indefinite_end(ByteView input, size_t start, size_t& end) {
  size_t pos = start;
  size_t open = 1;
  while (open > 0) {
    ByteView rest = input.subspan(pos);
    if (rest.size() >= 2 && rest[0] == 0 && rest[1] == 0) {
      pos += 2;
      --open;
      continue;
    }
    Header header;
    if (!read_header(rest, header)) return ScanEnd::Malformed;
    if (header.indefinite) {
      if (++open > kMaxDepth) return ScanEnd::TooDeep;
      pos += header.size;
    } else {
      pos += header.size + header.length;  // Cannot overflow: bounded by rest.size().
    }
  }
  end = pos;
  return ScanEnd::Found;
}

// Delimits the TLV at the start of input; a tag other than *expected fails
// before an indefinite length is scanned.
Result<Tlv> delimit(ByteView input, const BerTag* expected) {
  // CHOICE decoding tries tag after tag at one position: refuse on the
  // identifier octet alone when its class or short-form number already differs.
  if (expected && !input.empty()) {
    const uint8_t id = input[0];
    const uint32_t low = id & 0x1F;
    if (static_cast<BerClass>(id >> 6) != expected->tag_class || (low != 0x1F && low != expected->number))
      return ErrorKind::MalformedData;
  }
  Tlv tlv;
  // The identifier octet of a common header is already matched against *expected above.
  if (delimit_common(input, tlv)) return tlv;
  Header header;
  if (!read_header(input, header)) return ErrorKind::MalformedData;
  if (expected && header.tag != *expected) return ErrorKind::MalformedData;
  tlv.tag = header.tag;
  tlv.constructed = header.constructed;
  tlv.indefinite = header.indefinite;
  if (header.indefinite) {
    size_t end = 0;
    if (find_indefinite_end(input, header.size, end) != ScanEnd::Found) return ErrorKind::MalformedData;
    tlv.whole = input.first(end);
    tlv.contents = input.subspan(header.size, end - 2 - header.size);
  } else {
    tlv.whole = input.first(header.size + header.length);
    tlv.contents = input.subspan(header.size, header.length);
  }
  return tlv;
}

}  // namespace

Result<Tlv> parse_tlv(ByteView input) { return delimit(input, nullptr); }

bool nesting_too_deep(ByteView input) {
  Header header;
  size_t end = 0;
  return read_header(input, header) && header.indefinite &&
         find_indefinite_end(input, header.size, end) == ScanEnd::TooDeep;
}

Result<Tlv> BerReader::read_any() {
  auto tlv = delimit(rest_, nullptr);
  if (tlv) rest_ = rest_.subspan(tlv->whole.size());
  return tlv;
}

Result<Tlv> BerReader::read_tagged(BerTag expected) {
  auto tlv = delimit(rest_, &expected);
  if (tlv) rest_ = rest_.subspan(tlv->whole.size());
  return tlv;
}

bool BerReader::next_long(Tlv& out, const BerTag* expected) const {
  auto tlv = delimit(rest_, expected);
  if (!tlv) return false;
  out = *tlv;
  return true;
}

Result<ByteView> primitive_contents(const Tlv& tlv) {
  if (tlv.constructed) return ErrorKind::MalformedData;
  return tlv.contents;
}

}  // namespace asn1

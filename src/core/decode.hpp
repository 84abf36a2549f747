// Decoding of records into the value model: the content routines that the
// ASN1Decoder methods call, the kind dispatch, the SEQUENCE split and the
// context reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ber_reader.hpp"
#include "core/classify.hpp"
#include "core/model.hpp"
#include "core/nesting.hpp"
#include "core/result.hpp"

namespace asn1 {

// Content routines: each reads one TLV from the start of `data` (octets after
// it are ignored) and fails with MalformedData unless said otherwise.

[[nodiscard]] Result<bool> read_boolean(ByteView data);
[[nodiscard]] Result<int64_t> read_integer_i64(ByteView data);
[[nodiscard]] Result<BigInt> read_integer_big(ByteView data);
// UnknownStringFormat unless `tag_class` is universal and `tag` one of 12, 18,
// 19, 22, 26, 27, 28, 30; the TLV must carry that universal tag.
[[nodiscard]] Result<std::string> read_character_string(ByteView data, uint32_t tag, TagClass tag_class);
// The text of a record of the String kind: UnknownStringFormat unless it is
// universal UTF8String (12), PrintableString (19) or IA5String (22).
[[nodiscard]] Result<std::string> read_named_string(const RecordView& record);
[[nodiscard]] Result<Bytes> read_octet_string(ByteView data);
[[nodiscard]] Result<BitStringValue> read_bit_string(ByteView data);
// Also UnknownOid for contents with fewer than two arcs.
[[nodiscard]] Result<OidValue> read_object_identifier(ByteView data);

struct TimeValue {
  DateTime value;
  bool generalized = false;  // GeneralizedTime, else UTCTime
};
// The first octet (0x05 for none) picks UTCTime 0x17 or GeneralizedTime 0x18;
// any other gives MalformedData, text that does not parse its ParseError.
[[nodiscard]] Result<TimeValue> read_time(ByteView data);
// The time of a record of the Time kind: UnknownDateFormat unless it is
// universal UTCTime or GeneralizedTime.
[[nodiscard]] Result<TimeValue> read_record_time(const RecordView& record);
// A copy of exactly the first TLV's octets.
[[nodiscard]] Result<Bytes> read_any(ByteView data);

// The contents of a constructed SEQUENCE made of whole TLVs, with their
// count. Other bytes give no contents (an empty SEQUENCE), unless they are
// merely nested too deeply: that is refused like any other nesting overflow.
// With `elements`, each element's TLV is appended to it, in order (none for
// an empty SEQUENCE).
struct SequenceContents {
  ByteView contents;
  uint64_t count = 0;
};
[[nodiscard]] Result<SequenceContents> sequence_contents(ByteView data,
                                                         std::vector<ByteView>* elements = nullptr);

// Decodes a record by its kind. Fails with MalformedData, UnknownStringFormat,
// UnknownDateFormat or a time ParseError; past kMaxDepth levels, MalformedData.
[[nodiscard]] Result<ASN1Data> decode_record(const RecordView& record, Nesting& nesting);
[[nodiscard]] Result<ASN1Data> decode_record(const RecordView& record);
[[nodiscard]] Result<ASN1Data> decode(const DecoderRecord& record);

// The element TLVs of one SEQUENCE and the read position. Items point into the
// bytes given to split_sequence, which must outlive the iterator.
struct SequenceIterator {
  std::vector<ByteView> items;
  uint64_t count = 0;
  uint64_t position = 0;
};

// Splits a constructed SEQUENCE whose contents are exactly whole TLVs; any
// other bytes give an empty iterator. Fails (MalformedData) only when the
// bytes nest indefinite lengths deeper than kMaxDepth. Elements are not
// decoded here.
[[nodiscard]] Result<SequenceIterator> split_sequence(ByteView data);
// Classifies and decodes the next element; nullopt at the end, or the
// element's decoding failure.
[[nodiscard]] Result<std::optional<ASN1Data>> next_element(SequenceIterator& iterator, Nesting& nesting);
[[nodiscard]] Result<std::optional<ASN1Data>> next_element(SequenceIterator& iterator);

// Takes one TLV from `reader`. A constructed first octet (0x30 and 0x31 count
// as primitive) gives "explicit" with the decoded contents (UknownContext
// when they do not decode); otherwise "implicit" with the raw contents. The
// tag is the first octet's number. MalformedData when no TLV can be taken.
[[nodiscard]] Result<ContextValue> read_context(BerReader& reader, Nesting& nesting);
// The split that read_context makes of a delimited TLV, for every decoder
// of context tags: its kind text, its tag, and its contents, which run to
// the end of the TLV (for an indefinite length, the end-of-contents octets
// included).
struct ContextSplit {
  bool is_explicit;
  std::string_view kind;
  uint32_t tag;
  ByteView contents;
};
ContextSplit split_context(const Tlv& tlv);
[[nodiscard]] Result<ContextValue> read_context(ByteView data);

}  // namespace asn1

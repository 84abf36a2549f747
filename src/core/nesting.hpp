// The depth budget that every recursive decoding step passes down.
#pragma once

#include <cstddef>

#include "core/limits.hpp"

namespace asn1 {

// Counts nesting levels: a value may sit inside kMaxDepth enclosing values,
// the depth the DER writer and the conversion from JavaScript allow, so the
// decoder reads back everything they write. Once a level past that is
// refused, `exceeded` stays set, so that CHOICE decoding (which otherwise
// treats a failure as "try the next alternative") stops at once instead of
// decoding a cut tree.
class Nesting {
 public:
  bool exceeded() const { return exceeded_; }
  // Forgets an overflow met while decoding a value that is then discarded
  // as if it had never been read.
  void restore_exceeded(bool exceeded) { exceeded_ = exceeded; }

 private:
  friend class NestingLevel;
  size_t depth_ = 0;
  bool exceeded_ = false;
};

// One level for the lifetime of the object; check entered() before recursing.
class NestingLevel {
 public:
  explicit NestingLevel(Nesting& nesting) : nesting_(nesting) {
    entered_ = nesting.depth_ <= kMaxDepth;
    if (entered_) {
      ++nesting.depth_;
    } else {
      nesting.exceeded_ = true;
    }
  }
  ~NestingLevel() {
    if (entered_) --nesting_.depth_;
  }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

  bool entered() const { return entered_; }

 private:
  Nesting& nesting_;
  bool entered_ = false;
};

}  // namespace asn1

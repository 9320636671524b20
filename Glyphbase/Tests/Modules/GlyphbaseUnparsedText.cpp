// A copy of the library with one more built-in letter set, whose letter-name
// text does not parse.

#include "LetterSet.h"

namespace {

const CLetterSet unparsed("A no_such_letter B");

} // namespace

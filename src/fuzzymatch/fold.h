#pragma once

// Character classes the matcher scores by: case-insensitive equality and the lower- and
// upper-case letter categories. Pure functions, callable from any thread.

namespace fuzzymatch {

// A representative of c's class under Unicode simple case folding: two characters fold to
// the same value exactly when one folds to the other (K, k and the Kelvin sign; s, S and
// long s). Folding never turns one character into several, so ß and "ss" stay apart.
char32_t SimpleFold(char32_t c);

// The only characters above U+007F whose simple fold is an ASCII character: long s and the
// Kelvin sign. The scan's ASCII fast paths rest on this list.
inline constexpr char32_t kNonAsciiFoldingToAscii[] = {U'\u017F', U'\u212A'};

// True when a and b are equal or equal under simple case folding.
bool equalFold(char32_t a, char32_t b);

// General category Ll / Lu.
bool IsLowerLetter(char32_t c);
bool IsUpperLetter(char32_t c);

}  // namespace fuzzymatch

#pragma once
// The host's registry routines of the retrospective gating: 32-bit numbers of the site, read, written or counted, and
// the generation of the installed control unit.

namespace reg_op {
constexpr long read = 1;        // the stored number, or the default, which is then stored
constexpr long write = 2;       // stores the number
constexpr long add = 3;         // stores the stored number plus the number and hands the sum back
constexpr long fetchAndAdd = 4; // stores the stored number plus the number and hands the stored number back
} // namespace reg_op

// Works on the 32-bit number `valueName` of the key `key` below the local machine, which is created when missing
// (volatile when `bVolatileKey`); a number that is not stored counts as `lDefault`. Every failure writes its reason to
// standard output and answers false.
bool RegIntOperator(bool bVolatileKey, const char* key, const char* valueName, long lOperation, long* plNumber,
                    long lDefault);

// A setting of the sequences' folder of the site's registry, read with RegIntOperator. A failed read says so under
// the setting's key and `shownName` and gives the default.
long readSequenceSetting(const char* keyName, const char* valueName, long lDefault, const char* shownName);

// The installed control unit is of the third generation: its type text holds a "3".
bool isORBU3();

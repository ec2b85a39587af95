#pragma once
// What is plausible for a child in each field of the dose tool. A value
// outside its range is still computed: the screen only asks for a second
// look. One row per field; a newcomer adds a field here and nowhere else.
//
// Source of the bounds (this project's own clinical reading, not a drug
// reference): weight from the smallest viable newborn (about 0.3 kg) to an
// adolescent with severe obesity (about 150 kg); dose per kg from 0.001 mg/kg
// (fentanyl, 1 microgram/kg) to 100 mg/kg (ceftriaxone in one daily dose);
// ceiling from 0.01 mg to 4000 mg (ceftriaxone's 4 g daily maximum).

#include <array>
#include <string_view>

namespace kv {

struct LimiteDose {
  std::string_view id;      // the workspace field it bounds
  std::string_view rotulo;  // the field's label on screen
  std::string_view minimo;  // decimal text, "." as separator
  std::string_view maximo;
  std::string_view unidade;
};

inline constexpr std::array<LimiteDose, 3> kLimitesDose{{
    {"peso", "peso", "0.3", "150", "kg"},
    {"dosePorKg", "dose por kg", "0.001", "100", "mg/kg"},
    {"doseMaxima", "teto", "0.01", "4000", "mg"},
}};

}  // namespace kv

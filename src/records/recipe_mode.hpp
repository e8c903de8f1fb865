// RecipeMode is read and written through the enumeration machinery of records/describe.hpp
// like every enumeration; this header only gathers what its users include.
#pragma once

#include "model/enumerations.hpp"
#include "records/describe.hpp"
#include "records/enum_texts.hpp"

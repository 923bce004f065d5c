#include "Keel/RecipeContext.h"

namespace RTE {

RecipeContext::~RecipeContext() = default;

} // namespace RTE

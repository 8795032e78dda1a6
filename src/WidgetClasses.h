// The start-up registration of every widget class the layouts can name.
// It lives in the shell because only the shell sees every layer's classes.
#pragma once

namespace WidgetClasses {

// Registers the widget classes in the game's fixed order, which decides
// which class a layout's "Type" finds first; a class registered already is
// not added again. Also installs the game's effect hook into the effect
// factory.
void RegisterWidgetClasses();

}  // namespace WidgetClasses

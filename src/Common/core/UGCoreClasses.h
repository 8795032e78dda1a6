// The engine's resource types, registered once at start-up by the
// application root before it makes its resource manager.
#pragma once

namespace UGCoreClasses {

// Registers "SeqPool", "Font", "SysFont", "ImageFont" and "Model", in the
// order their units come up; a type registered already is not added again.
void RegisterClasses();

}  // namespace UGCoreClasses

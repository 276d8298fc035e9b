// The built-in Models travel inside the program as the resource of type
// 'MSGG' named "Models": one flattened 'QKLV' message whose "ModelList"
// holds the archived Models. The build generates its source from
// tools/build/BuiltInModelTable.h.
#pragma once

// True once the generated source has registered the resource. Reading it
// also keeps that source in every program that loads the default settings.
extern const bool g_BuiltInModelsRegistered;

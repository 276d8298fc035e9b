// Creating a Command by scripting, empty or from a Model.

#include <cstdio>

#include "app/KalvaneApp.h"
#include "model/InstantiateAs.h"
#include "scripting/AppScriptingOperations.h"

status_t CreateCommand(KalvaneApp* AppPntr, const BMessage* MessagePntr, char* ErrorText,
                       size_t ErrorTextSize) {
  // The name is used as given: creating does not apply the checks of renaming.
  const char* NamePntr = MessagePntr->GetString("name", "Unnamed");
  if (AppPntr->DoesNamedCommandExist(NamePntr)) {
    snprintf(ErrorText, ErrorTextSize,
             "Can't create a Command named \"%s\" because it already exists", NamePntr);
    return B_NAME_IN_USE;
  }

  Command* CommandPntr = nullptr;
  const char* ModelNamePntr = nullptr;
  if (MessagePntr->FindString("model", &ModelNamePntr) == B_OK) {
    auto Model = AppPntr->m_ModelMap.find(ModelNamePntr);
    if (Model == AppPntr->m_ModelMap.end()) {
      snprintf(ErrorText, ErrorTextSize,
               "Can't create a Command named \"%s\" because the Model named \"%s\" doesn't exist",
               NamePntr, ModelNamePntr);
      return B_NAME_NOT_FOUND;
    }
    // The Model's archive rebuilds the Command with its subsidiary children.
    BMessage ArchiveCopy(*Model->second);
    CommandPntr = InstantiateAs<Command>(&ArchiveCopy);
    if (CommandPntr == nullptr) {
      snprintf(ErrorText, ErrorTextSize,
               "Something went wrong when instantiating a Command named \"%s\" from a Model "
               "named \"%s\"",
               NamePntr, ModelNamePntr);
      return B_ERROR;
    }
    CommandPntr->SetName(NamePntr);
  } else {
    CommandPntr = new Command(NamePntr);
  }

  // A new Command starts in edit mode; adding it also names its subsidiaries.
  AppPntr->InternalAddCommand(CommandPntr);
  AppPntr->ChangeHappened(true);
  return B_OK;
}

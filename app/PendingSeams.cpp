// Temporary definitions of member functions whose owners have not yet
// delivered them, so that everything links. None of them does the work:
// each one refuses or does nothing. Each block is deleted by its owner
// when the real functions arrive.

#include "app/KalvaneApp.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"


// ---- script: application and UserData scripting
void KalvaneApp::MessageReceived(BMessage* MessagePntr) {
  BApplication::MessageReceived(MessagePntr);
}
BHandler* KalvaneApp::ResolveSpecifier(BMessage* MessagePntr, int32 Index,
                                       BMessage* SpecifierMsgPntr, int32 SpecificationKind,
                                       const char* PropertyNamePntr) {
  return BApplication::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr,
                                        SpecificationKind, PropertyNamePntr);
}
status_t KalvaneApp::GetSupportedSuites(BMessage* MessagePntr) {
  return BApplication::GetSupportedSuites(MessagePntr);
}
void BaseChangeScriptable::MessageReceived(BMessage* MessagePntr) {
  BHandler::MessageReceived(MessagePntr);
}
BHandler* BaseChangeScriptable::ResolveSpecifier(BMessage* MessagePntr, int32 Index,
                                                 BMessage* SpecifierMsgPntr,
                                                 int32 SpecificationKind,
                                                 const char* PropertyNamePntr) {
  return BHandler::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr, SpecificationKind,
                                    PropertyNamePntr);
}
status_t BaseChangeScriptable::GetSupportedSuites(BMessage* MessagePntr) {
  return BHandler::GetSupportedSuites(MessagePntr);
}

// ---- command-scripting: Command and Field scripting
void Command::MessageReceived(BMessage* MessagePntr) {
  BaseChangeScriptable::MessageReceived(MessagePntr);
}
BHandler* Command::ResolveSpecifier(BMessage* MessagePntr, int32 Index,
                                    BMessage* SpecifierMsgPntr, int32 SpecificationKind,
                                    const char* PropertyNamePntr) {
  return BaseChangeScriptable::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr,
                                                SpecificationKind, PropertyNamePntr);
}
status_t Command::GetSupportedSuites(BMessage* MessagePntr) {
  return BaseChangeScriptable::GetSupportedSuites(MessagePntr);
}
void Field::MessageReceived(BMessage* MessagePntr) {
  BaseChangeScriptable::MessageReceived(MessagePntr);
}
BHandler* Field::ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                                  int32 SpecificationKind, const char* PropertyNamePntr) {
  return BaseChangeScriptable::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr,
                                                SpecificationKind, PropertyNamePntr);
}
status_t Field::GetSupportedSuites(BMessage* MessagePntr) {
  return BaseChangeScriptable::GetSupportedSuites(MessagePntr);
}

// ---- core: the About box, until the usage listing it shows is in
void KalvaneApp::AboutRequested() {}  // shows nothing yet

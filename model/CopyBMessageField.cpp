/*
 * Copies a field item by item, keeping its type and fixed-size flag, after rejecting unusable
 * arguments. It stops at the first failure, and items already added stay in the destination, so a
 * caller wanting all or nothing must empty it.
 */
#include "model/CopyBMessageField.h"

status_t CopyBMessageField(const BMessage* SourceMessagePntr, BMessage* DestMessagePntr,
                           const char* FieldName, const char* NewName) {
  if (SourceMessagePntr == nullptr || DestMessagePntr == nullptr ||
      SourceMessagePntr == DestMessagePntr || FieldName == nullptr || *FieldName == 0 ||
      (NewName != nullptr && *NewName == 0))
    return B_BAD_VALUE;
  if (NewName == nullptr) NewName = FieldName;

  type_code Type = 0;
  bool FixedSize = true;
  status_t Status = SourceMessagePntr->GetInfo(FieldName, &Type, &FixedSize);
  if (Status != B_OK) return Status;
  int32 Count = 0;
  Status = SourceMessagePntr->GetInfo(FieldName, &Type, &Count);
  if (Status != B_OK) return Status;

  for (int32 i = 0; i < Count; i++) {
    const void* DataPntr = nullptr;
    ssize_t Size = 0;
    Status = SourceMessagePntr->FindData(FieldName, Type, i, &DataPntr, &Size);
    if (Status != B_OK) return Status;
    // The count is a hint for reserving room: three items pass 3, 1, 1.
    Status = DestMessagePntr->AddData(NewName, Type, DataPntr, Size, FixedSize,
                                      i == 0 ? Count : 1);
    if (Status != B_OK) return Status;
  }
  return B_OK;
}

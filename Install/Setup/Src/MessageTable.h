// The launcher's message-table exports.
#pragma once

#define SETUP_EXPORT __attribute__((visibility("default")))

extern "C" {
SETUP_EXPORT int GetResourceID(const char* name);
SETUP_EXPORT int NumberOfMessages();
// index from 0 to NumberOfMessages() - 1; the caller keeps to it.
SETUP_EXPORT const char* GetMessageName(int index);
}

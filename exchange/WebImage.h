#pragma once
// A picture fetched from a web address and kept as a JPEG file: the answer must be a JPEG image;
// it is decoded, encoded again and written through a temporary name, so a failed fetch leaves
// no file and never truncates an existing one.
#include <QString>

#include "platform/Transfer.h"

class HttpsClient;

namespace WebImage {

enum class Result { Saved, RequestFailed, NotJpeg, NotSaved };

Result save(HttpsClient& client, const QString& url, const QString& file, Transfer::Failure* failure);

// The message users know for a failed request, by kind of failure.
QString failureMessage(const Transfer::Failure& failure);

} // namespace WebImage

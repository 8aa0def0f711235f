#pragma once
// The kit's models as the service's JSON: request bodies, and the records of the offline
// store (which the decoder reads back). Custom fields go to the top level, as on the wire.

#include "chatkit/models/channel_data.h"

namespace chatkit::encode {

Json user(const User &u);
Json attachment(const Attachment &a);
Json reaction(const Reaction &r);
Json message(const Message &m);  // the whole record
Json member(const Member &m);
Json read(const Read &r);
Json channel(const ChannelData &c);

// The message as a send or full-update request ("MessageRequest"): what a client may set.
// A full update always carries the attachments (those not sent are removed) and the
// pinned flag; a send leaves out what is empty.
Json messageRequest(const Message &m, bool fullUpdate = false);

// Drops keys the service sets itself from channel data given for a create or full update.
Json channelDataRequest(const Json &data);

}  // namespace chatkit::encode

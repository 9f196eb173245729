// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// What the daemon says of the messages the kernel dropped for it, from what it can know
// for certain. When the receive buffer is full the kernel drops every message for the
// socket, and signals it once (ENOBUFS), until a receive leaves the queue empty; then
// it queues again. So the messages dropped came after every message taken before the
// ENOBUFS, and before every message taken once the queue was seen empty. Which of them
// were events is unknown: a root process may send to the group too, and SEQNUMs are
// the kernel's count across all network namespaces (other namespaces' events take
// them), given out slightly out of order under concurrent senders.
#pragma once

// A receive failed with ENOBUFS: said at once.
void loss_overrun();
// Whether an overrun's end is not yet seen: the caller then checks whether the queue
// is empty after each receive, and says so (loss_drained) after that message's
// loss_heard.
bool loss_unplaced();
void loss_drained();
// A message the kernel numbered, taken: its SEQNUM. The first one taken after the
// queue was seen empty places the loss, and the daemon says where.
void loss_heard(unsigned long long seqnum);
// A message the kernel numbered, taken, whose SEQNUM could not be read: BOUND is the
// kernel's count as it was taken, or the largest number, when unknown.
void loss_heard_unread(unsigned long long bound);

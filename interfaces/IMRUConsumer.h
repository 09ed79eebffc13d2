#pragma once

class IMRUList;

// Receives the recent-documents list.
class IMRUConsumer {
public:
    virtual ~IMRUConsumer() = default;

    virtual void Init(IMRUList* list) = 0;
    // The list changed.
    virtual void Update() = 0;
};

// The two message caches: circular doubly linked lists, most recently used
// at the head, the least recently used (the head's predecessor) evicted once
// the list holds cacheMax records. Used only under nls_mutex.
#include <stdlib.h>

#include "common/nls/nlsInternal.h"

void nlsObject_t::AddList(nlsMsg **head, nlsMsg *msg) {
    TRACEF(TR_NLS, "Adding message: %d to the cache.\n", msg->msgNum);
    if (*head == nullptr) {
        msg->next = msg->prev = msg;
    } else {
        nlsMsg *tail = (*head)->prev;
        msg->next = *head;
        msg->prev = tail;
        tail->next = msg;
        (*head)->prev = msg;
    }
    *head = msg;
}

void nlsObject_t::DeleteList(nlsMsg **head, nlsMsg *msg) {
    TRACEF(TR_NLS, "Deleting message: %d from the cache.\n", msg->msgNum);
    if (msg->next == msg) {
        *head = nullptr;
    } else {
        msg->prev->next = msg->next;
        msg->next->prev = msg->prev;
        if (*head == msg) *head = msg->next;
    }
    msg->next = msg->prev = nullptr;
}

void nlsObject_t::FlushNLSCache(nlsMsg **head) {
    while (*head != nullptr) {
        nlsMsg *msg = *head;
        TRACEF(TR_NLS, "Flushing cache entry for message: %d\n", msg->msgNum);
        DeleteList(head, msg);
        free(msg);
    }
}

nlsMsg *nlsObject_t::GetMsg(uint32_t msgNum) {
    int english = useEnglish;
    nlsMsg **head = english == 1 ? &englishCache : &localCache;
    TRACEF(TR_NLS, "Searching for message number: %d\n", static_cast<int>(msgNum));

    int count = 0;
    if (*head != nullptr) {
        nlsMsg *msg = *head;
        do {
            count++;
            if (msg->msgNum == msgNum) {
                TRACEF(TR_NLS, "Found message: %d in cache.\n", static_cast<int>(msgNum));
                DeleteList(head, msg);
                AddList(head, msg);
                useEnglish = 0;
                return msg;
            }
            msg = msg->next;
        } while (msg != *head);
    }

    /* A number the local catalogue lacks is taken from the English one; a
     * number the code issues whose text neither gives has its built-in text;
     * only a number without any text is reported. */
    bool missing = false;
    bool missingEnglish = false;
    nlsMsg *msg = nlsReadRecord(this, msgNum, english, &missing);
    if (msg == nullptr && english == 0)
        msg = nlsReadRecord(this, msgNum, 1, &missingEnglish);
    else
        missingEnglish = missing;
    if (msg == nullptr) msg = nlsBuiltInRecord(this, msgNum);
    if (msg == nullptr) {
        if (missingEnglish) nlsReportMissing(msgNum, __FILE__, __LINE__);
        useEnglish = 0;
        return nullptr;
    }
    if (count >= cacheMax && *head != nullptr) {
        nlsMsg *tail = (*head)->prev;
        DeleteList(head, tail);
        free(tail);
    }
    AddList(head, msg);
    useEnglish = 0;
    return msg;
}

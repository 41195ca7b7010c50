// document.cpp -- creating and destroying Documents and the operations on their item chain
#include "base/document.h"

#include <cstring>

#include "base/memory.h"

namespace {

// The item's text, its attributes and the item itself, each through the arena.
void item_release(Arena* arena, Item* item)
{
    arena_free(arena, item->text);
    Attribute* a = item->firstAttribute;
    while (a) {
        Attribute* next = a->next;
        arena_free(arena, a->name);
        arena_free(arena, a->value);
        arena_free(arena, a);
        a = next;
    }
    arena_free(arena, item);
}

}  // namespace

Document* doc_create(const char* name)
{
    if (!name) name = "";
    auto* doc = static_cast<Document*>(mem_alloc(sizeof(Document)));
    if (!doc) return nullptr;
    std::size_t n = std::strlen(name);
    doc->name = static_cast<char*>(mem_alloc(n + 1));
    if (!doc->name) {
        mem_free(doc);
        return nullptr;
    }
    std::memcpy(doc->name, name, n);
    doc->lineFirstItem = static_cast<Item**>(mem_alloc(sizeof(Item*) * kDocMaxLines));
    doc->columnFirstItem = static_cast<Item**>(mem_alloc(sizeof(Item*) * kDocMaxColumns));
    doc->columnTop = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * kDocMaxColumns));
    doc->columnBottom = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * kDocMaxColumns));
    doc->imageSpacing = 2;
    doc->arena = arena_create();
    // Layout writes these tables without testing them, so a Document without them is no Document.
    if (!doc->lineFirstItem || !doc->columnFirstItem || !doc->columnTop || !doc->columnBottom || !doc->arena) {
        doc_destroy(doc);
        return nullptr;
    }
    return doc;
}

void doc_destroy(Document* doc)
{
    if (!doc) return;
    mem_free(doc->name);
    mem_free(doc->lineFirstItem);
    mem_free(doc->columnFirstItem);
    mem_free(doc->columnTop);
    mem_free(doc->columnBottom);
    doc_destroy(doc->anchors);
    // The chain goes with the arena, so nothing is unlinked: the walk only releases what lies
    // outside the arena (a list's heap strings) and counts out what lies inside.
    Item* item = doc->firstItem;
    while (item) {
        Item* next = item->next;
        item_release(doc->arena, item);
        item = next;
    }
    doc->firstItem = nullptr;
    doc->lastItem = nullptr;
    arena_destroy(doc->arena);
    mem_free(doc);
}

Item* doc_add_item(Document* doc)
{
    if (!doc) return nullptr;
    auto* item = static_cast<Item*>(arena_alloc_record(doc->arena, sizeof(Item)));
    if (!item) return nullptr;
    item->owner = doc;
    item->prev = doc->lastItem;
    if (doc->lastItem) doc->lastItem->next = item;
    else doc->firstItem = item;
    doc->lastItem = item;
    return item;
}

Item* item_insert_after(Item* item)
{
    if (!item || !item->owner) return nullptr;
    Document* doc = item->owner;
    auto* added = static_cast<Item*>(arena_alloc_record(doc->arena, sizeof(Item)));
    if (!added) return nullptr;
    added->owner = doc;
    added->prev = item;
    added->next = item->next;
    if (item->next) item->next->prev = added;
    else doc->lastItem = added;
    item->next = added;
    return added;
}

Attribute* item_add_attribute(Document* doc, Item* item)
{
    if (!item) return nullptr;
    auto* a = static_cast<Attribute*>(arena_alloc_record(doc ? doc->arena : nullptr, sizeof(Attribute)));
    if (!a) return nullptr;
    if (item->lastAttribute) item->lastAttribute->next = a;
    else item->firstAttribute = a;
    item->lastAttribute = a;
    return a;
}

void doc_remove_item(Document* doc, Item* item)
{
    if (!doc || !item || !doc->firstItem) return;
    if (item->prev) item->prev->next = item->next;
    else doc->firstItem = item->next;
    if (item->next) item->next->prev = item->prev;
    else doc->lastItem = item->prev;
    item_release(doc->arena, item);
}

int doc_has_item(const Document* doc, const char* s)
{
    if (!doc || !s) return 0;
    for (const Item* item = doc->firstItem; item; item = item->next)
        if (item->text && std::strcmp(item->text, s) == 0) return 1;
    return 0;
}

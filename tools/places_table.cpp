// Prints the page's table of places as tab-separated text, one place a
// line: number, row, column, kind, label. data/places.tsv is this output;
// the screen maker reads it and a test keeps it and the manual page in
// step with the door.
#include <cstdio>

#include "hostdata/page_places.hpp"

namespace {

const char* kind_name(moxpeek::ValueKind kind) {
    using moxpeek::ValueKind;
    switch (kind) {
    case ValueKind::Text:
        return "text";
    case ValueKind::DateTime:
        return "date-time";
    case ValueKind::NameAndNumber:
        return "name-and-number";
    case ValueKind::Number:
        return "number";
    case ValueKind::Rate:
        return "rate";
    case ValueKind::Kilobytes:
        return "kilobytes";
    case ValueKind::Minutes:
        return "minutes";
    case ValueKind::Forwarding:
        return "forwarding";
    case ValueKind::Character:
        return "character";
    }
    return "?";
}

}  // namespace

int main() {
    std::printf("# place\trow\tcolumn\tkind\tlabel\n");
    int n = 0;
    for (const auto& place : moxpeek::PLACES) {
        std::printf("%d\t%d\t%d\t%s\t%s\n", ++n, place.row, place.column, kind_name(place.kind), place.label);
    }
    std::printf("key-wait\t%d\t%d\t-\tPRESS A KEY\n", moxpeek::KEY_WAIT_ROW, moxpeek::KEY_WAIT_COLUMN);
    return 0;
}

#pragma once
#include "interfaces/MrvnError.h"

// The number of the MrvnError that call raises, 0 when it raises none.
template <class Call>
long ErrorNumberOf(Call call)
{
    try {
        call();
    } catch (const MrvnError& e) {
        return e.Number();
    }
    return 0;
}

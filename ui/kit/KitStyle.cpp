#include "ui/kit/KitStyle.h"

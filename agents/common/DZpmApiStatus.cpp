// The process-wide status objects of the server API.
#include "agents/common/DZpmApiStatus.h"

DZpmApiStatus qarnApiStatus;
DBaseApiStatus qarnBaseApiStatus;
DZpmApiStatus *ZpmApiStatusObjP = &qarnApiStatus;
DBaseApiStatus *ApiStatusObjP = &qarnBaseApiStatus;

/* Identifiers the programs ask of the resource library gelvane.dll. Included
   by the resource scripts and by the C++ code, so it holds #defines only. */
#ifndef QV_RESOURCE_IDS_H
#define QV_RESOURCE_IDS_H

/* Strings of the update client. */
#define IDS_CONNECT_STATUS        1010
#define IDS_CONNECT_TITLE         1012
#define IDS_TRANSFER_TITLE        1027
#define IDS_TRANSFER_STATUS       1031
#define IDS_CANCEL_CONFIRM_TEXT   1032
#define IDS_CANCEL_CONFIRM_TITLE  1033
#define IDS_DISK_FULL_TITLE       1034
#define IDS_DISK_FULL_TEXT        1035
#define IDS_STATUS_RESOLVING      1037
#define IDS_STATUS_RESOLVED       1038
#define IDS_STATUS_CONNECTING     1039
#define IDS_STATUS_CONNECTED      1040
#define IDS_STATUS_TRANSFER       1041
#define IDS_STATUS_CLOSING        1042
#define IDS_STATUS_CLOSED         1043
#define IDS_STATUS_COMPLETE       1044
#define IDS_STATUS_REDIRECT       1045
#define IDS_FREQ_FOUR_WEEKS       1046
#define IDS_FREQ_WEEKLY           1047
#define IDS_FREQ_TWELVE_WEEKS     1048
#define IDS_SUNDAY                1049 /* 1049..1055: Sunday..Saturday */
#define IDS_SATURDAY              1055
#define IDS_SETUP_TITLE           1056
#define IDS_SETUP_LIST_STATUS     1057
#define IDS_SETUP_COPY_STATUS     1058
#define IDS_ERROR_CAPTION         1059
#define IDS_SHORTCUT_NAME         1060
#define IDS_SHORTCUT_FOLDER       1061
#define IDS_WORK_ITEM_NAME        1062
#define IDS_HANGUP_TEXT           1065
#define IDS_HANGUP_TITLE          1066
#define IDS_FOLDER_CAPTION        1067
#define IDS_FOLDER_CREATE_ASK     1068
#define IDS_FOLDER_CREATE_FAILED  1069
#define IDS_FOLDER_FAILED_CAPTION 1070
#define IDS_FOLDER_IS_ROOT        1071
#define IDS_UP_TO_DATE_INSTALLED  1072
#define IDS_UP_TO_DATE            1073
#define IDS_SCHEDULE_SENTENCE     1074
#define IDS_NEXT_RUN              1075
#define IDS_SCHEDULE_OFF          1076
#define IDS_CLOSE_WITHOUT_UPDATE  1078
#define IDS_ACCOUNT_UNKNOWN       1079

/* Strings of the launcher. */
#define IDS_ABOUT_MENU            101
#define IDS_LAUNCHER_CANCEL_TEXT  1063

#endif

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
#define IDS_NO_NEXT_RUN           1077
#define IDS_CLOSE_WITHOUT_UPDATE  1078
#define IDS_ACCOUNT_UNKNOWN       1079
#define IDS_REFUSED_TITLE         1090 /* the failure choice after a refused file */
#define IDS_REFUSED_TEXT          1091
#define IDS_EXPAND_FAILED_TITLE   1092 /* the retry prompt for any other cause than a full disk */
#define IDS_EXPAND_FAILED_TEXT    1093
#define IDS_SCHEDULE_NOTICE_TITLE 1100 /* title of the set-up's notices below */
#define IDS_OTHER_ACCOUNT_TEXT    1101 /* the task is for another account than the console's: %1 the set-up's account, %2 the console's */
#define IDS_POLICY_SCHEDULE_TEXT  1102 /* a machine policy sets the schedule's timing */

/* Strings of the launcher. */
#define IDS_ABOUT_MENU            101
#define IDS_LAUNCHER_CANCEL_TEXT  1063

/* Dialog templates. */
#define IDD_LAUNCHER_ABOUT        100
#define IDD_FAILURE_CHOICE        131
#define IDD_DISK_FULL             141
#define IDD_CONFIRM               142
#define IDD_MESSAGE               152
#define IDD_SCHEDULE              153
#define IDD_SCHEDULED_RUN         156
#define IDD_FIRST_RUN             162
#define IDD_ACCOUNT               163
#define IDD_PROGRESS              1011
#define IDD_CONNECTION            1016
#define IDD_LAUNCHER_MAIN         1055
#define IDD_LAUNCHER_INTERNET     1056

/* Icon and animation clips (resource type "AVI"). */
#define IDI_QUORVEX               128
#define IDR_CLIP_TRANSFER         144 /* catalogue, downloads, copying */
#define IDR_CLIP_CONNECT          146
#define IDR_CLIP_SCHEDULE         180

/* Controls. A number names a control only within its dialogs; 1022 is a
   push button in most dialogs, and what it does differs per dialog. */
#define IDC_PROMPT_TEXT           1009 /* 141, 142, 152 */
#define IDC_PROMPT_ICON           1030 /* 141, 142, 152 */
#define IDC_LOCAL_INSTALL         1003 /* 131 */
#define IDC_TRY_AGAIN             1004 /* 131 */
#define IDC_FAILURE_ICON          1023 /* 131 */
#define IDC_FAILURE_TEXT          1009 /* 131 */
#define IDC_HELP_BUTTON           1022 /* 131, 1016: help contents */
#define IDC_USE_PROXY             1024 /* 1016 */
#define IDC_PROXY_HOST            1025 /* 1016 */
#define IDC_PROXY_PORT            1026 /* 1016 */
#define IDC_PROXY_HOST_LABEL      1028 /* 1016 */
#define IDC_PROXY_PORT_LABEL      1029 /* 1016 */
#define IDC_FREQUENCY             1036 /* 153 */
#define IDC_WEEKDAY               1037 /* 153 */
#define IDC_TIME                  1038 /* 153 */
#define IDC_FOLDER_LABEL          1040 /* 153 */
#define IDC_FOLDER                1041 /* 153 */
#define IDC_BROWSE                1022 /* 153 */
#define IDC_CHOICE_GROUP          1042 /* 156 */
#define IDC_UPDATE_NOW            1043 /* 156 */
#define IDC_NOT_NOW               1044 /* 156 */
#define IDC_SWITCH_OFF            1045 /* 156 */
#define IDC_CHANGE_LABEL          1046 /* 156 */
#define IDC_CHANGE_SCHEDULE       1022 /* 156 */
#define IDC_NEXT_RUN              1062 /* 156 */
#define IDC_FREQUENCY_SENTENCE    1033 /* 156 */
#define IDC_FIRST_RUN_TEXT        1009 /* 162 */
#define IDC_USER_NAME             1052 /* 163 */
#define IDC_PASSWORD              1053 /* 163 */
#define IDC_PROGRESS_STATUS       1009 /* 1011 */
#define IDC_PROGRESS_BAR          1026 /* 1011 */
#define IDC_PROGRESS_ANIMATION    1029 /* 1011 */
#define IDC_PROGRESS_CANCEL       1031 /* 1011 */
#define IDC_PROGRESS_COUNTER      1032 /* 1011 */
#define IDC_LAUNCHER_OPTION       1005 /* 1055: check box */
#define IDC_LAUNCHER_TITLE        1017 /* 1055 */
#define IDC_LAUNCHER_TEXT         1008 /* 1055 */
#define IDC_LAUNCHER_FIRST        1023 /* 1055: picture button */
#define IDC_LAUNCHER_SECOND       1024 /* 1055: picture button */
#define IDC_LAUNCHER_HELP         1022 /* 1055: picture button */
#define IDC_LAUNCHER_FIRST_LABEL  1060 /* 1055 */
#define IDC_LAUNCHER_SECOND_LABEL 1061 /* 1055 */
#define IDC_INTERNET_TEXT         1009 /* 1056 */
#define IDC_ABOUT_ICON            1001 /* 100 */
#define IDC_STATIC                (-1)  /* labels no code touches */

#endif

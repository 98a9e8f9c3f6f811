<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar_EG">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>اضغط لالتقاط الصورة</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>اختر الملابس المناسبة</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>لتجربتها</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>رفض</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>سماح</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>يطلب عرض الويب إذنًا</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>يطلب عرض الويب الإذن «%1»</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>صورتك الآن</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>قيد الطباعة</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>رجل</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>امرأة</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>اختر جنسك</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>للملابس التي ستجربها</translation>
    </message>
</context>
</TS>

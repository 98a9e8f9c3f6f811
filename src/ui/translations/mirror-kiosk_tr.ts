<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Fotoğraf için dokunun</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Doğru kıyafeti seçin</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Denemek için</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Reddet</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>İzin ver</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>Web görünümü izin istiyor</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>Web görünümü ‘%1’ iznini istiyor</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>Fotoğrafınız</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>yazdırılıyor</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>ERKEK</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>KADIN</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Cinsiyetinizi seçin</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Deneyeceğiniz kıyafetler için</translation>
    </message>
</context>
</TS>

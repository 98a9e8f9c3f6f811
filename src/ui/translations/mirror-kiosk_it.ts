<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Tocca per scattare la foto</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Scegli l’abito giusto</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Da provare</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Nega</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Consenti</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>La vista web chiede un’autorizzazione</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>La vista web chiede l’autorizzazione «%1»</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>La tua foto è in fase</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>di stampa</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>UOMO</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>DONNA</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Scegli il tuo genere</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Per i vestiti da provare</translation>
    </message>
</context>
</TS>

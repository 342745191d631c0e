// A hostile story for the page's tests: markup, script and JSON in every text the page shows.
*title </title><script>window.pwned=1</script>"},"start_url":"https://evil.example/&amp;<!-- const szkolneWords = {};
*welcome <img src=x onerror="window.pwned=2"> & <b>pogrubione</b> </script><script>window.pwned=3</script>

*about
<iframe src="https://evil.example/"></iframe> ]]> --> \u003c

*class <svg onload="window.pwned=4">
*health 40
*damage 9

*map 3 1
*start 1 1

*place 1 1 <a href="javascript:window.pwned=5">Wejście</a>
*entrance
<link rel="stylesheet" href="https://evil.example/x.css"> "}; window.pwned=6; //
*pause 100

*place 2 1 Sala
*teacher
*health 5
*damage 1
<script>window.pwned=7</script>
*pause 100

*place 3 1 <style>body{display:none}</style>
*locked
*step koniec
<img src=x onerror=alert(8)>
*end

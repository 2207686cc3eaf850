// Miss: the sky in the ray's direction, no distance.
struct Payload
{
	float4 color;
	float distance;
};

void main()
{
	float3 d = normalize(input.world_ray_direction);
	float2 uv = float2(atan2(d.x, d.z) / _TWO_PI + 0.5, d.y * 0.5 + 0.5);
	ray_payloads.hit.color = sampleTextureLod(texture.sky, uv, 0.0) + sampleTextureLodOffset(texture.sky, uv, 1.0, int2(1, 1)) * 0.0;
	ray_payloads.hit.distance = -1.0;
}
